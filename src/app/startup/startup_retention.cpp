/*
 * Trims the game logs of one folder. Entries pass a name, a type and a location test; those left
 * become candidates with their modification time, are sorted newest first, and the ones beyond the
 * kept count go to the `remove` callback. Deletion starts only after the listing has ended, so the
 * folder does not change under the iterator by our own hand.
 */
#include "app/startup/startup_retention.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/platform/os_error.hpp"

namespace orvex::startup {

namespace fs = std::filesystem;

namespace {

// Seconds and nanoseconds in one integer, so files written within the same second still have an
// order: 2 s and 5 ns give 2'000'000'005.
std::int64_t modified_ns(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

}  // namespace

bool is_game_log_name(std::string_view name) {
  // Prefix and suffix cannot overlap, so the shortest name accepted is "minecraft-.log", 14 bytes.
  return name.size() >= 10 && name.starts_with("minecraft-") && name.ends_with(".log");
}

void sort_newest_first(std::vector<RetentionCandidate>& candidates) {
  std::stable_sort(candidates.begin(), candidates.end(), [](const RetentionCandidate& a, const RetentionCandidate& b) {
    if (a.modified_ns != b.modified_ns) return a.modified_ns > b.modified_ns;
    // An empty name (a path without one) is the smallest, so it comes last.
    return a.path.filename().native() > b.path.filename().native();
  });
}

int unlink_file(const fs::path& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

void retain_game_logs(const fs::path& canonical_log_dir, StartupWarnings& warnings, const RemoveFile& remove) {
  std::error_code error;
  fs::directory_iterator listing(canonical_log_dir, error);
  if (error) {
    warnings.push_back(
        fmt::format("Retention des logs: lecture du dossier impossible: {}", platform::os_error_text(error)));
    return;
  }

  std::vector<RetentionCandidate> candidates;
  for (; listing != fs::directory_iterator(); listing.increment(error)) {
    const fs::path& entry = listing->path();
    // Names are compared as bytes; invalid UTF-8 cannot touch the ASCII prefix and suffix.
    if (!is_game_log_name(entry.filename().native())) continue;

    struct stat info {};
    // lstat describes the entry itself; stat would describe a link's target and the link test
    // would never match.
    if (::lstat(entry.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)) continue;

    std::error_code resolve_error;
    fs::path resolved = fs::canonical(entry, resolve_error);
    // The comparison relies on the caller passing a canonical folder: given a path through a link,
    // no entry's parent would equal it and nothing would be trimmed.
    if (resolve_error || resolved.parent_path() != canonical_log_dir) continue;
    candidates.push_back({modified_ns(info), std::move(resolved)});
  }

  // Also keeps begin() + kGameLogsKept below within the vector. With 12 candidates, those at index
  // 10 and 11 are deleted.
  if (candidates.size() <= kGameLogsKept) return;
  sort_newest_first(candidates);
  for (auto it = candidates.begin() + kGameLogsKept; it != candidates.end(); ++it) {
    if (const int failure = remove(it->path); failure != 0) {
      warnings.push_back(fmt::format("Retention des logs: suppression de {} impossible: {}", it->path.string(),
                                     platform::os_error_text(failure)));
    }
  }
}

}  // namespace orvex::startup
