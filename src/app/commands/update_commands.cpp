// check_for_update, install_update_and_restart, fetch_bootstrap_manifest.
#include <unistd.h>

#include <expected>
#include <string>

#include "app/commands/command_table.hpp"
#include "app/update/bootstrap_query.hpp"
#include "app/update/update_check.hpp"
#include "app/update/update_install.hpp"
#include "base/platform/process_info.hpp"

namespace orvex::commands {

namespace {

// The running launcher, faked where the handle says so.
update::LauncherProcess launcher_process(const AppHandle& app) {
  // Each part is replaced on its own, so a handle may fake the pid and keep the real executable
  // path.
  update::LauncherProcess process;
  // Stays a function and is not called here, so a failure to find the path shows up where the
  // installer asks for it. The pid and the name, in contrast, are read at once.
  process.executable = app.executable_path ? app.executable_path : [] { return platform::executable_path(); };
  process.pid = app.process_id ? app.process_id() : ::getpid();
  // When no name can be found, `image` keeps its default and the install goes on.
  if (auto name = app.process_name ? app.process_name() : platform::process_name(::getpid())) process.image = *name;
  process.quit = app.quit;
  return process;
}

}  // namespace

// Kept outside the command lambda because the launch services run the same check before a game
// starts. The gate is lent as a raw pointer for the length of the call, and the handle keeps
// owning it.
std::expected<records::UpdateCheckResult, std::string> run_update_check(const AppHandle& app) {
  return update::run_update_check(settings_or_build(app.update_settings), app.data_dir(), app.launch_gate.get());
}

// The three handlers read `update_settings` at each call, so a change in the handle takes effect
// without filling the table again.
void add_update_commands(CommandTable& table) {
  table.add("check_for_update", Mode::async,
            [](const AppHandle& app) -> std::expected<records::UpdateCheckResult, std::string> {
              return run_update_check(app);
            });
  table.add("install_update_and_restart", Mode::async,
            [](const AppHandle& app) -> std::expected<records::UpdateInstallResult, std::string> {
              return update::install_update(settings_or_build(app.update_settings), app.data_dir(), launcher_process(app));
            });
  // Needs no data folder, unlike the check and the install.
  table.add("fetch_bootstrap_manifest", Mode::async,
            [](const AppHandle& app) -> std::expected<records::BootstrapManifest, std::string> {
              return update::fetch_bootstrap_manifest(settings_or_build(app.update_settings));
            });
}

}  // namespace orvex::commands
