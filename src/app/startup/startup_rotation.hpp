// Rotation of the launcher's own log: above 5 MiB, launcher.log becomes launcher.log.1 (one older
// generation only).
#pragma once

#include <cstdint>
#include <filesystem>

#include "app/startup/startup_warnings.hpp"

namespace orvex::startup {

// A launcher.log of exactly this size is kept; one byte more is rotated.
inline constexpr std::uintmax_t kLauncherLogMaxBytes = 5'242'880;

// Rotates `log_dir`/launcher.log when it is a regular file larger than kLauncherLogMaxBytes.
// A failed rename adds "Rotation de launcher.log impossible: <error>" to `warnings`.
void rotate_launcher_log(const std::filesystem::path& log_dir, StartupWarnings& warnings);

}  // namespace orvex::startup
