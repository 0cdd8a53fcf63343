// load_cached_signed_manifest, resolve_modpack_install_path.
#include "app/commands/allowed_roots.hpp"
#include "app/commands/command_table.hpp"
#include "sync/modpack_state/cached_signed_manifest.hpp"
#include "sync/modpack_state/install_path.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/record.hpp"
#include "base/records/requests.hpp"

namespace orvex::commands {

void add_modpack_state_commands(CommandTable& table) {
  table.add("load_cached_signed_manifest", Mode::async, [](const json::Value& args, const AppHandle& app) -> Answer {
    auto platform = records::read_arg<std::string>("load_cached_signed_manifest", "platform", args);
    if (!platform) return std::unexpected(std::move(platform.error()));
    auto cached = modpack_state::load_cached_signed_manifest(app.data_dir(), *platform);
    if (!cached) return std::unexpected(std::move(cached.error()));
    return records::to_value(*cached);
  });
  table.add("resolve_modpack_install_path", Mode::sync, [](const json::Value& args, const AppHandle& app) -> Answer {
    auto request = records::read_arg<records::ModpackPathRequest>("resolve_modpack_install_path", "request", args);
    if (!request) return std::unexpected(std::move(request.error()));
    auto dir = modpack_state::resolve_modpack_install_dir(allowed_roots(app), *request);
    if (!dir) return std::unexpected(std::move(dir.error()));
    return json::Value(std::move(*dir));
  });
}

}  // namespace orvex::commands
