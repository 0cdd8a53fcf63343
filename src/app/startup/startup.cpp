/*
 * Brings logging up in a fixed order: folder, rotation, retention, logger, first lines. Problems
 * met before the logger exists gather in one StartupWarnings list, which rotation and retention
 * append to in turn and which is logged once the logger is installed.
 */
#include "app/startup/startup.hpp"

#include "app/startup/startup_retention.hpp"
#include "app/startup/startup_rotation.hpp"
#include "base/logging/line_writer.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/logging/logger.hpp"
#include "orvex/build_settings.hpp"
#include "base/platform/dirs.hpp"

namespace orvex::startup {

namespace fs = std::filesystem;

StartupWarnings prepare_log_dir(const fs::path& log_dir) {
  StartupWarnings warnings;
  std::error_code error;
  fs::create_directories(log_dir, error);

  // This call overwrites any error left by create_directories, and fails itself when the folder is
  // still absent, so one test covers both.
  const fs::path canonical = fs::canonical(log_dir, error);
  if (error) return warnings;
  rotate_launcher_log(canonical, warnings);
  retain_game_logs(canonical, warnings);
  return warnings;
}

void start_logger(const fs::path& log_dir, const platform::EnvLookup& env) {
  auto settings = log::settings_from_env(env);
  auto writer = log::open_log_writer(log_dir / "launcher.log", settings.colour);
  (void)log::install(std::move(settings.filter), std::move(writer));
}

void write_first_lines(const StartupWarnings& warnings) {
  log::info(log::kLauncherTarget, "Launcher v{} started", build::version);
  for (const auto& warning : warnings) log::write(log::Level::Warn, log::kLauncherTarget, warning);
}

void start_logging(const platform::EnvLookup& env) {
  // The log is opened at the path as given, not at its canonical form.
  const fs::path log_dir = platform::log_dir(env);
  // Must come before start_logger: an open file follows a rename, so rotating later would leave
  // the writer on launcher.log.1.
  const StartupWarnings warnings = prepare_log_dir(log_dir);
  start_logger(log_dir, env);
  write_first_lines(warnings);
}

}  // namespace orvex::startup
