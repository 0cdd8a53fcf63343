// generate_support_report, upload_support_report, system_info, get_detailed_system_info.
#include <optional>
#include <string>

#include "app/commands/allowed_roots.hpp"
#include "app/commands/command_table.hpp"
#include "app/support/support_report.hpp"
#include "app/support/support_upload.hpp"
#include "app/support/system_info.hpp"
#include "base/error/try.hpp"
#include "base/records/command_arg.hpp"

namespace orvex::commands {

// All four run as pool tasks, so their file, network and system work does not hold up the thread
// that delivers the calls.
void add_support_commands(CommandTable& table) {
  table.add("generate_support_report", Mode::async,
            [](const AppHandle& app) { return support::generate_support_report(app.data_dir()); });
  // mcUsername may be left out (no player signed in).
  table.add("upload_support_report", Mode::async, {"zipPath"},
            [](const std::string& zip_path, const Call& call,
               const AppHandle& app) -> std::expected<records::SupportUploadResult, std::string> {
              // Read by hand from the raw arguments, because the name list above holds just the
              // argument that must be present. This is why the handler also takes the `Call`. A
              // value that cannot be read ends the command here, before the upload starts.
              auto mc_username =
                  ORVEX_TRY(records::read_optional_arg<std::string>("upload_support_report", "mcUsername", call.args));
              // The path comes from the page, so the allowed roots go along with it.
              return support::upload_support_report(allowed_roots(app), zip_path, std::move(mc_username),
                                                    settings_or_build(app.support_settings));
            });
  // The two system queries need neither arguments nor the handle.
  table.add("system_info", Mode::async, [] { return support::read_system_info(); });
  table.add("get_detailed_system_info", Mode::async, [] { return support::read_detailed_system_info(); });
}

}  // namespace orvex::commands
