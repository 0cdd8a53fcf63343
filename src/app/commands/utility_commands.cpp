// app_paths, detect_platform, calculate_sha256, check_disk_space, open_directory, pick_directory.
#include "app/commands/allowed_roots.hpp"
#include "app/commands/command_table.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/record.hpp"
#include "app/utility/app_paths.hpp"
#include "app/utility/calculate_sha256.hpp"
#include "app/utility/detect_platform.hpp"
#include "app/utility/disk_space.hpp"
#include "app/utility/open_directory.hpp"
#include "app/utility/pick_directory.hpp"
#include "app/utility/utility_records.hpp"

namespace orvex::commands {

// Every command but the directory chooser is a pool task, as they may wait on the disk or the
// system.
void add_utility_commands(CommandTable& table) {
  table.add("app_paths", Mode::async, [](const AppHandle& app) { return utility::app_paths(app.data_dir()); });
  table.add("detect_platform", Mode::async, [] { return utility::detect_platform(); });
  // A SHA-256 sum needs every byte of the file, so the time taken grows with its size. On the
  // calling thread a large file would hold up the calls behind it.
  table.add("calculate_sha256", Mode::async, {"path"}, [](const std::string& path, const AppHandle& app) {
    return utility::calculate_sha256(app.data_dir(), path);
  });
  // Works from the path alone and therefore takes no handle.
  table.add("check_disk_space", Mode::async, {"request"},
            [](const records::PathRequest& request) { return utility::check_disk_space(request.path); });
  // The path is handed over together with the allowed roots, worked out at the time of the call.
  // Keep the two together when changing this, since the path is the page's own text.
  table.add("open_directory", Mode::async, {"request"}, [](const records::PathRequest& request, const AppHandle& app) {
    return utility::open_directory(allowed_roots(app), request.path);
  });
  // On the event-loop thread: the chooser is a modal dialog of the window.
  table.add("pick_directory", Mode::sync,
            [](const AppHandle& app) { return utility::pick_directory(app.pick_directory); });
}

}  // namespace orvex::commands
