#include "sync/staging/rollback.hpp"

#include <set>

#include "sync/paths/path_guards.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/atomic_file.hpp"
#include "sync/staging/durable_dirs.hpp"

namespace orvex::staging {

namespace fs = std::filesystem;

void rollback_transaction(const fs::path& install_root, const fs::path& backup_dir,
                          std::span<const std::string> applied) {
  std::set<fs::path> touched;
  for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
    auto target = paths::safe_join_install_path(install_root, *it);
    auto backup = paths::safe_join_install_path(backup_dir, *it);
    if (backup && paths::entry_exists(*backup)) {
      // Renamed over the new version rather than after deleting it: if the rename fails, the
      // previous version is still whole in the backup folder.
      if (!target) continue;
      std::error_code ignored;
      fs::create_directories(target->parent_path(), ignored);
      if (rename_entry(*backup, *target)) touched.insert(target->parent_path());
    } else if (target) {
      std::error_code ignored;
      if (fs::remove(*target, ignored)) touched.insert(target->parent_path());
    }
  }
  for (const fs::path& dir : touched) (void)platform::sync_directory(dir);
}

}  // namespace orvex::staging
