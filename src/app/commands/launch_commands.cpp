// launch_minecraft, is_minecraft_running, stop_minecraft: the launch's services filled from the
// application handle.
#include <expected>
#include <string>

#include "app/commands/allowed_roots.hpp"
#include "app/commands/command_table.hpp"
#include "base/records/record.hpp"
#include "game/launch/launch_command.hpp"
#include "game/launch/running_game.hpp"
#include "net/http/shared_client.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::commands {

namespace {

// Built anew for each command. The lambdas hold `app` by reference, so the services must not
// outlive the handle, nor be kept past the command that built them.
launch::LaunchServices launch_services(const AppHandle& app) {
  launch::LaunchServices services;
  services.data_dir = app.data_dir();
  services.allowed_roots = [&app] { return allowed_roots(app); };
  // The pid, the sync flag and the sync lock come from the same `app_state` that feeds the sync
  // commands. This is how a launch and a sync see each other, so neither side may be given a state
  // of its own.
  services.running_pid = app.app_state->running_pid;
  services.game_log_path = app.app_state->game_log_path;
  services.sync_in_progress = app.app_state->sync_in_progress;
  services.sync_lock = app.app_state->sync_lock;
  services.launch_gate = app.launch_gate;
  services.presence = app.discord_presence;
  // Drops the check's result record: a check that completes gives success whatever it found, and
  // only its error text is passed on.
  services.run_update_check = [&app]() -> std::expected<void, std::string> {
    auto checked = run_update_check(app);
    if (!checked) return std::unexpected(checked.error());
    return {};
  };
  // Has to be filled before the client and the base URL, which both read it.
  services.hooks = settings_or_build(app.launch_hooks);
  services.client = services.hooks.http_test ? http::make_shared_client(services.hooks.http_test) : http::http_client();
  // A URL in the hooks wins over the one from the build.
  services.backend_base_url = services.hooks.backend_base_url.value_or(std::string(build::backend_base_url));
  return services;
}

}  // namespace

void add_launch_commands(CommandTable& table) {
  table.add("launch_minecraft", Mode::async, {"request"},
            [](const records::LaunchRequest& request, const AppHandle& app) {
              return launch::run_launch_minecraft(launch_services(app), request);
            });
  table.add("is_minecraft_running", Mode::async,
            [](const AppHandle& app) { return launch::is_minecraft_running(launch_services(app)); });
  table.add("stop_minecraft", Mode::async,
            [](const AppHandle& app) { return launch::stop_minecraft(launch_services(app)); });
}

}  // namespace orvex::commands
