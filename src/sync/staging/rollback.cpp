#include "sync/staging/rollback.hpp"

#include <set>

#include "sync/paths/path_guards.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/atomic_file.hpp"
#include "sync/staging/durable_dirs.hpp"

namespace orvex::staging {

namespace fs = std::filesystem;

namespace {

// The rels from the last applied to the first, as `rel_at(i)` gives each.
template <typename RelAt>
void roll_back(const fs::path& install_root, const fs::path& backup_dir, std::size_t applied, const RelAt& rel_at) {
  std::set<fs::path> touched;
  for (std::size_t i = applied; i-- > 0;) {
    const std::string& rel = rel_at(i);
    auto target = paths::safe_join_install_path(install_root, rel);
    auto backup = paths::safe_join_install_path(backup_dir, rel);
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

}  // namespace

void rollback_transaction(const fs::path& install_root, const fs::path& backup_dir,
                          std::span<const std::string> applied) {
  roll_back(install_root, backup_dir, applied.size(), [&](std::size_t i) -> const std::string& { return applied[i]; });
}

void rollback_transaction(const fs::path& install_root, const fs::path& backup_dir,
                          std::span<const records::ManifestFile> planned, std::size_t applied) {
  std::string rel;
  roll_back(install_root, backup_dir, applied, [&](std::size_t i) -> const std::string& {
    rel = paths::normalize_separators(planned[i].path);
    return rel;
  });
}

}  // namespace orvex::staging
