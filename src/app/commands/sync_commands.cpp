// sync_modpack, repair_modpack, download_modpack, download_modpack_parallel: one body, a repair
// forcing a full check.
#include <utility>

#include "app/commands/allowed_roots.hpp"
#include "app/commands/command_table.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/record.hpp"
#include "game/launch/minecraft_session_lock.hpp"
#include "sync/modpack_sync/sync_body.hpp"

namespace orvex::commands {

namespace {

// The root and event lambdas hold `app` by reference, so the services must stay within the command
// that built them.
modpack_sync::SyncServices sync_services(const AppHandle& app) {
  modpack_sync::SyncServices services;
  services.data_dir = app.data_dir();
  services.allowed_roots = [&app] { return allowed_roots(app); };
  services.emit = [&app](std::string_view event, const json::Value& payload) { return app.emit(event, payload); };
  // Captures its own copy of the folder, so it stays valid when `services` is returned. The copy
  // is taken here, which is why `data_dir` must be set first.
  services.check_session_lock = [data_dir = services.data_dir]() -> std::expected<bool, std::string> {
    auto running = launch::check_session_lock(data_dir);
    // Only the outermost message of the error goes on, as the services expect plain text.
    if (!running) return std::unexpected(running.error().outermost());
    return *running;
  };
  // Shared with the launch services through `app_state`.
  services.sync_lock = app.app_state->sync_lock;
  services.sync_in_progress = app.app_state->sync_in_progress;
  services.running_pid = app.app_state->running_pid;
  services.hooks = settings_or_build(app.sync_hooks);
  return services;
}

// With the flag as a template argument, both variants are plain functions of the same signature
// and can be registered by address, without a wrapping lambda.
template <bool ForceFull>
std::expected<records::SyncResult, std::string> run_sync(const records::SyncRequest& request, const AppHandle& app) {
  return modpack_sync::run_modpack_sync(sync_services(app), request, ForceFull);
}

}  // namespace

void add_sync_commands(CommandTable& table) {
  // This name and the two download names run the same instantiation, so a change to
  // `run_sync<false>` reaches all three.
  table.add("sync_modpack", Mode::async, {"request"}, &run_sync<false>);
  table.add("download_modpack", Mode::async, {"request"}, &run_sync<false>);
  table.add("download_modpack_parallel", Mode::async, {"request"}, &run_sync<false>);
  table.add("repair_modpack", Mode::async, {"request"}, &run_sync<true>);
}

}  // namespace orvex::commands
