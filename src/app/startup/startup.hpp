// The launcher's start-up before the desktop shell: the log folder with rotation and retention,
// the process-wide logger and the first log lines.
#pragma once

#include <filesystem>
#include <string_view>

#include "app/startup/startup_warnings.hpp"
#include "base/platform/env.hpp"

namespace orvex::startup {

// Target of the lines written by the start-up.

// Creates `log_dir` with its parents (a failure shows later as the logger's fallback to standard
// output), then, on its canonical form, rotates launcher.log and trims the game logs. When the
// canonical form cannot be had, both are skipped without a word.
StartupWarnings prepare_log_dir(const std::filesystem::path& log_dir);

// Opens `log_dir`/launcher.log (standard output when it cannot be opened), reads the filter and
// colour settings from `env` and installs the logger; an installed logger stays as it is.
void start_logger(const std::filesystem::path& log_dir, const platform::EnvLookup& env);

// "Launcher v<version> started" at INFO, then each warning, as it is, at WARN.
void write_first_lines(const StartupWarnings& warnings);

// All of the above for the log folder of `env`.
void start_logging(const platform::EnvLookup& env);

}  // namespace orvex::startup
