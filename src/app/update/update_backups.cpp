/*
 * Lists the folders directly under the backup root with their modification times, sorts them
 * newest first and deletes those beyond the first `keep`.
 */
#include "app/update/update_backups.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include "base/platform/remove_quietly.hpp"

namespace orvex::update {

namespace fs = std::filesystem;

void prune_update_backups(const fs::path& root, std::size_t keep) {
  struct Backup {
    fs::path path;
    std::int64_t modified_ns;
  };
  std::vector<Backup> backups;
  std::error_code error;
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    struct stat info {};
    // lstat: a link to a folder is no backup of ours.
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    // Seconds and nanoseconds become one number, 5 s and 7 ns giving 5000000007, so folders
    // changed within the same second still sort.
    backups.push_back({it->path(), std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec});
  }
  // A listing that failed part way deletes nothing, because the ranking would rest on an
  // incomplete list.
  if (error || backups.size() <= keep) return;
  std::stable_sort(backups.begin(), backups.end(),
                   [](const Backup& a, const Backup& b) { return a.modified_ns > b.modified_ns; });
  for (std::size_t i = keep; i < backups.size(); ++i) platform::remove_all_quietly(backups[i].path);
}

}  // namespace orvex::update
