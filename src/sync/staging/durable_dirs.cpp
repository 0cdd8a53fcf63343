/*
 * Makes folders and renames entries, and keeps the list of folders whose new entries still need a
 * flush. Creating a folder either flushes its parent at once or adds it to that list, which the
 * caller flushes before relying on it. Renaming flushes nothing: that is left to the caller.
 */
#include "sync/staging/durable_dirs.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdio>
#include <vector>

#include "base/error/try.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"

namespace orvex::staging {

namespace fs = std::filesystem;

// Duplicates are dropped, so a folder that gains many entries is flushed once.
void PendingDirectorySyncs::add(const fs::path& dir) {
  if (std::find(dirs_.begin(), dirs_.end(), dir) == dirs_.end()) dirs_.push_back(dir);
}

std::expected<void, std::string> PendingDirectorySyncs::flush() {
  // A folder's own entry sits in its parent: the shorter paths go first.
  std::stable_sort(dirs_.begin(), dirs_.end(), [](const fs::path& a, const fs::path& b) {
    // Counts path components, not characters: "/g/a" has 3 and "/g/a/b" has 4.
    return std::distance(a.begin(), a.end()) < std::distance(b.begin(), b.end());
  });
  for (const fs::path& dir : dirs_) {
    ORVEX_TRY(platform::sync_directory(dir));
  }
  // Reached only when every flush succeeded; after a failure the whole list stays for another try.
  dirs_.clear();
  return {};
}

std::expected<void, std::string> create_directories_durably(const fs::path& dir, std::vector<fs::path>* created,
                                                            PendingDirectorySyncs* pending) {
  // The missing folders, deepest first.
  std::vector<fs::path> missing;
  // With only "/g" present, "/g/a/b" collects "/g/a/b" then "/g/a", and the reverse walk below
  // makes "/g/a" first.
  for (fs::path at = dir; !at.empty() && !paths::entry_exists(at); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0755) != 0) {
      // A folder that appeared since the look above is accepted but not recorded as created, so an
      // undo will not remove it.
      if (errno != EEXIST) return std::unexpected(platform::os_error_text(errno));
    } else if (created != nullptr) {
      created->push_back(*it);
    }
    if (pending != nullptr) {
      pending->add(it->parent_path());
    } else {
      ORVEX_TRY(platform::sync_directory(it->parent_path()));
    }
  }
  // Something that is not a folder where one must be.
  struct stat info{};
  // stat follows links, so a link to a folder passes.
  if (::stat(dir.c_str(), &info) != 0) return std::unexpected(platform::os_error_text(errno));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(platform::os_error_text(ENOTDIR));
  return {};
}

std::expected<void, std::string> rename_entry(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(platform::os_error_text(errno));
  return {};
}


}  // namespace orvex::staging
