// app_paths, detect_platform, calculate_sha256, check_disk_space, open_directory, pick_directory.
#include "app/commands/allowed_roots.hpp"
#include "app/commands/command_table.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/record.hpp"
#include "base/records/requests.hpp"
#include "app/utility/app_paths.hpp"
#include "app/utility/calculate_sha256.hpp"
#include "app/utility/detect_platform.hpp"
#include "app/utility/disk_space.hpp"
#include "app/utility/open_directory.hpp"
#include "app/utility/pick_directory.hpp"

namespace orvex::commands {

void add_utility_commands(CommandTable& table) {
  table.add("app_paths", Mode::async, [](const json::Value&, const AppHandle& app) -> Answer {
    auto paths = utility::app_paths(app.data_dir());
    if (!paths) return std::unexpected(paths.error());
    return records::to_value(*paths);
  });
  table.add("detect_platform", Mode::async, [](const json::Value&, const AppHandle&) -> Answer {
    return records::to_value(utility::detect_platform());
  });
  table.add("calculate_sha256", Mode::async, [](const json::Value& args, const AppHandle& app) -> Answer {
    auto path = records::read_arg<std::string>("calculate_sha256", "path", args);
    if (!path) return std::unexpected(path.error());
    auto digest = utility::calculate_sha256(app.data_dir(), *path);
    if (!digest) return std::unexpected(digest.error());
    return json::Value(std::move(*digest));
  });
  table.add("check_disk_space", Mode::async, [](const json::Value& args, const AppHandle&) -> Answer {
    auto request = records::read_arg<records::PathRequest>("check_disk_space", "request", args);
    if (!request) return std::unexpected(request.error());
    auto free = utility::check_disk_space(request->path);
    if (!free) return std::unexpected(free.error());
    return json::Value(static_cast<unsigned long long>(*free));
  });
  table.add("open_directory", Mode::async, [](const json::Value& args, const AppHandle& app) -> Answer {
    auto request = records::read_arg<records::PathRequest>("open_directory", "request", args);
    if (!request) return std::unexpected(request.error());
    auto opened = utility::open_directory(allowed_roots(app), request->path);
    if (!opened) return std::unexpected(opened.error());
    return nullptr;
  });
  // On the event-loop thread: the chooser is a modal dialog of the window.
  table.add("pick_directory", Mode::sync, [](const json::Value&, const AppHandle& app) -> Answer {
    auto chosen = utility::pick_directory(app.pick_directory);
    if (!chosen) return std::unexpected(chosen.error());
    if (!*chosen) return nullptr;
    return json::Value(std::move(**chosen));
  });
}

}  // namespace orvex::commands
