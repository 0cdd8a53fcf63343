#include "sync/staging/apply.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <vector>

#include "base/logging/log.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "sync/staging/durable_dirs.hpp"
#include "sync/staging/layout.hpp"
#include "sync/staging/rollback.hpp"

namespace orvex::staging {

namespace fs = std::filesystem;

namespace {

// A fresh folder of this apply's own: never one that an earlier apply left with its backups.
std::expected<fs::path, std::string> create_backup_dir(const fs::path& install_root) {
  const fs::path backup_root = install_root / kTransactionBackupDirName;
  if (auto made = create_directories_durably(backup_root); !made) return std::unexpected(made.error());
  const fs::path backup_dir = backup_root / stamp_name(std::chrono::system_clock::now());
  if (::mkdir(backup_dir.c_str(), 0755) != 0) return std::unexpected(platform::os_error_text(errno));
  if (auto synced = platform::sync_directory(backup_root); !synced) return std::unexpected(synced.error());
  return backup_dir;
}

bool is_directory_entry(const fs::path& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::expected<void, std::string> apply_staged_files(const fs::path& install_root, const fs::path& staging_dir,
                                                    std::span<const records::ManifestFile> planned,
                                                    const ApplyProbe& probe) {
  auto backup_dir = create_backup_dir(install_root);
  if (!backup_dir) return std::unexpected(backup_dir.error());

  std::vector<std::string> applied;
  std::set<fs::path> placed_in;
  std::vector<fs::path> created_in_install;
  auto notify = [&](ApplyPoint point, std::size_t index) {
    if (probe) probe(point, index);
  };
  // Every failure puts back what this apply already moved, so the install is never left half new.
  auto undo_and_fail = [&](std::string text) -> std::expected<void, std::string> {
    rollback_transaction(install_root, *backup_dir, applied);
    // The folders made for new files go too, innermost first; one that holds anything stays.
    for (auto it = created_in_install.rbegin(); it != created_in_install.rend(); ++it) {
      std::error_code ignored;
      fs::remove(*it, ignored);
    }
    return std::unexpected(std::move(text));
  };

  for (std::size_t index = 0; index < planned.size(); ++index) {
    notify(ApplyPoint::before_file, index);
    const std::string rel = paths::normalize_separators(planned[index].path);

    auto staged = paths::safe_join_install_path(staging_dir, rel);
    if (!staged) return undo_and_fail(staged.error());
    auto target = paths::safe_join_install_path(install_root, rel);
    if (!target) return undo_and_fail(target.error());
    auto backup = paths::safe_join_install_path(*backup_dir, rel);
    if (!backup) return undo_and_fail(backup.error());

    if (auto made = create_directories_durably(target->parent_path(), &created_in_install); !made) {
      return undo_and_fail(made.error());
    }
    if (auto made = create_directories_durably(backup->parent_path()); !made) {
      return undo_and_fail(made.error());
    }

    bool backed_up = false;
    if (paths::entry_exists(*target)) {
      // A folder is not an earlier version of a file: moving it away would take the player's
      // content with it when the backup is cleared.
      if (is_directory_entry(*target)) {
        return undo_and_fail(
            fmt::format("Application transaction impossible pour {}: {}", rel, platform::os_error_text(EISDIR)));
      }
      // The same path twice in one plan: the first previous version must not be overwritten.
      if (paths::entry_exists(*backup)) {
        return undo_and_fail(
            fmt::format("Backup transaction impossible pour {}: {}", rel, platform::os_error_text(EEXIST)));
      }
      if (auto moved = rename_entry(*target, *backup); !moved) {
        return undo_and_fail(fmt::format("Backup transaction impossible pour {}: {}", rel, moved.error()));
      }
      backed_up = true;
      // The previous version must be durably in the backup before its name is taken.
      if (auto synced = platform::sync_directory(backup->parent_path()); !synced) {
        (void)rename_entry(*backup, *target);
        return undo_and_fail(fmt::format("Backup transaction impossible pour {}: {}", rel, synced.error()));
      }
    }
    notify(ApplyPoint::after_backup, index);

    if (auto placed = rename_entry(*staged, *target); !placed) {
      if (backed_up) (void)rename_entry(*backup, *target);
      return undo_and_fail(fmt::format("Application transaction impossible pour {}: {}", rel, placed.error()));
    }
    applied.push_back(rel);
    placed_in.insert(target->parent_path());
    notify(ApplyPoint::after_place, index);
  }

  // The backups may only go once the new names are on disk.
  for (const fs::path& dir : placed_in) {
    if (auto synced = platform::sync_directory(dir); !synced) {
      log::warn(kStagingLogTarget, "Sauvegarde de transaction conservée ({}): {}", backup_dir->string(),
                synced.error());
      return {};
    }
  }
  std::error_code ignored;
  fs::remove_all(*backup_dir, ignored);
  return {};
}

}  // namespace orvex::staging
