// load_cached_signed_manifest, resolve_modpack_install_path.
#include "app/commands/allowed_roots.hpp"
#include "app/commands/command_table.hpp"
#include "sync/modpack_state/cached_signed_manifest.hpp"
#include "sync/modpack_state/install_path.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/record.hpp"
#include "sync/modpack_state/modpack_path_request.hpp"

namespace orvex::commands {

// The two commands run in different places: loading the manifest is a pool task, while the install
// path is resolved on the calling thread and answered before `invoke_handler` returns.
void add_modpack_state_commands(CommandTable& table) {
  table.add("load_cached_signed_manifest", Mode::async, {"platform"},
            [](const std::string& platform, const AppHandle& app) {
              return modpack_state::load_cached_signed_manifest(app.data_dir(), platform);
            });
  table.add("resolve_modpack_install_path", Mode::sync, {"request"},
            [](const records::ModpackPathRequest& request, const AppHandle& app) {
              // The roots are worked out at each call and not when the table is filled, so the
              // answer follows the handle's present state.
              return modpack_state::resolve_modpack_install_dir(allowed_roots(app), request);
            });
}

}  // namespace orvex::commands
