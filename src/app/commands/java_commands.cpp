// detect_java_runtimes and install_java_runtime.
#include <utility>

#include "app/commands/command_table.hpp"
#include "base/records/record.hpp"
#include "game/java/detect_java_runtimes.hpp"
#include "game/java/install_java_runtime.hpp"
#include "game/java/java_events.hpp"
#include "game/java/java_records.hpp"

namespace orvex::commands {

void add_java_commands(CommandTable& table) {
  // `request` names the page's argument. `AppHandle` parameters have no name in such lists,
  // because the handle comes from the call itself.
  table.add("detect_java_runtimes", Mode::async, {"request"}, [](const records::JavaDetectionRequest& request) {
    return java::detect_java_runtimes(request);
  });
  table.add("install_java_runtime", Mode::async, {"request"},
            [](const records::JavaInstallRequest& request, const AppHandle& app) {
              // Holds `app` by reference, so the sink must not be called after this handler
              // returns. Until then the pool task's shared pointer keeps the handle alive.
              // Progress goes out as events, while the call's single answer is the installer's
              // return value.
              const java::JavaProgressSink sink = [&app](const records::JavaDownloadProgress& progress) {
                return app.emit(java::kJavaProgressEvent, records::to_value(progress));
              };
              return java::install_java_runtime(app.data_dir(), request, sink, settings_or_build(app.java_settings));
            });
}

}  // namespace orvex::commands
