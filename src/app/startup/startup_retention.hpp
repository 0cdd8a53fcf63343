// Retention of the game logs ("minecraft-….log") in the log folder: the 10 newest are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "app/startup/startup_warnings.hpp"

namespace orvex::startup {

inline constexpr std::size_t kGameLogsKept = 10;

// A game log that may be deleted: its modification time (ns since the epoch) and canonical path.
struct RetentionCandidate {
  std::int64_t modified_ns;
  std::filesystem::path path;
};

// At least 10 bytes, "minecraft-" first and ".log" last, compared byte for byte.
bool is_game_log_name(std::string_view name);

// Newest first; equal times put the greater file name (byte-wise) first. Stable.
void sort_newest_first(std::vector<RetentionCandidate>& candidates);

// Deletes a file; answers 0 or the errno of the failure.
using RemoveFile = std::function<int(const std::filesystem::path&)>;
int unlink_file(const std::filesystem::path& path);

// Keeps the kGameLogsKept newest game logs directly inside `canonical_log_dir` and deletes the
// others. Directories, links and files that resolve outside the folder are left alone. Problems
// go to `warnings`; a failed deletion does not stop the others.
void retain_game_logs(const std::filesystem::path& canonical_log_dir, StartupWarnings& warnings,
                      const RemoveFile& remove = unlink_file);

}  // namespace orvex::startup
