#include "sync/staging/apply.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <vector>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "sync/paths/path_text.hpp"
#include "sync/staging/apply_steps.hpp"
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

// What one apply has changed so far, enough to undo it or to finish it.
struct ApplyJournal {
  std::vector<std::string> applied;           // rel of every file in place, in order
  std::set<fs::path> placed_in;               // the folders holding them
  std::vector<fs::path> created_in_install;   // folders made for new files, outermost first
};

// Puts back what the apply already moved, so the install is never left half new.
void undo_apply(const fs::path& install_root, const fs::path& backup_dir, const ApplyJournal& journal) {
  rollback_transaction(install_root, backup_dir, journal.applied);
  // The folders made for new files go too, innermost first; one that holds anything stays.
  for (auto it = journal.created_in_install.rbegin(); it != journal.created_in_install.rend(); ++it) {
    std::error_code ignored;
    fs::remove(*it, ignored);
  }
}

// The backups may only go once the new names are on disk; otherwise they stay, and the apply has
// still succeeded.
void clear_backup(const fs::path& backup_dir, const ApplyJournal& journal) {
  for (const fs::path& dir : journal.placed_in) {
    if (auto synced = platform::sync_directory(dir); !synced) {
      log::warn(log::kCommandsTarget, "Sauvegarde de transaction conservée ({}): {}", backup_dir.string(),
                synced.error());
      return;
    }
  }
  std::error_code ignored;
  fs::remove_all(backup_dir, ignored);
}

}  // namespace

std::expected<void, std::string> apply_staged_files(const fs::path& install_root, const fs::path& staging_dir,
                                                    std::span<const records::ManifestFile> planned,
                                                    const ApplyProbe& probe) {
  auto backup_dir = create_backup_dir(install_root);
  if (!backup_dir) return std::unexpected(backup_dir.error());

  ApplyJournal journal;
  auto notify = [&](ApplyPoint point, std::size_t index) {
    if (probe) probe(point, index);
  };
  auto undo_and_fail = [&](std::string text) -> std::expected<void, std::string> {
    undo_apply(install_root, *backup_dir, journal);
    return std::unexpected(std::move(text));
  };

  for (std::size_t index = 0; index < planned.size(); ++index) {
    notify(ApplyPoint::before_file, index);
    const std::string rel = paths::normalize_separators(planned[index].path);

    auto file = join_apply_paths(install_root, staging_dir, *backup_dir, rel);
    if (!file) return undo_and_fail(std::move(file.error()));
    if (auto made = make_parent_folders(*file, journal.created_in_install); !made) {
      return undo_and_fail(std::move(made.error()));
    }
    auto backup = back_up_previous(rel, *file);
    if (!backup) return undo_and_fail(std::move(backup.error()));
    notify(ApplyPoint::after_backup, index);

    if (auto placed = move_in(rel, *file, *backup); !placed) return undo_and_fail(std::move(placed.error()));
    journal.applied.push_back(rel);
    journal.placed_in.insert(file->target.parent_path());
    notify(ApplyPoint::after_place, index);
  }

  clear_backup(*backup_dir, journal);
  return {};
}

}  // namespace orvex::staging
