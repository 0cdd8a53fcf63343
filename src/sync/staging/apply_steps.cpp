/*
 * Brings one planned file into the install with two renames: the previous version to the backup,
 * then the staged file to the target. The three joined paths feed every later step, and the parent
 * folders must be made before either rename, which creates none. The outcome of the backup step is
 * handed to the placing step, which needs it to know whether there is a version to put back.
 */
#include "sync/staging/apply_steps.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "base/error/try.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/paths/path_text.hpp"
#include "sync/staging/durable_dirs.hpp"

namespace orvex::staging {

namespace fs = std::filesystem;

namespace {

std::string backup_failure(std::string_view rel, std::string_view error) {
  return fmt::format("Backup transaction impossible pour {}: {}", rel, error);
}

std::string placement_failure(std::string_view rel, std::string_view error) {
  return fmt::format("Application transaction impossible pour {}: {}", rel, error);
}

// Uses lstat, so a link to a folder is not a folder here and is moved aside like a file; a failed
// lstat also answers false.
bool is_directory_entry(const fs::path& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::expected<ApplyPaths, std::string> join_apply_paths(const paths::ResolvedDirs& install_root,
                                                        const paths::ResolvedDirs& staging_dir,
                                                        const paths::ResolvedDirs& backup_dir, const std::string& rel) {
  auto staged = ORVEX_TRY(paths::safe_join_install_path(staging_dir, rel));
  auto target = ORVEX_TRY(paths::safe_join_install_path(install_root, rel));
  auto backup = ORVEX_TRY(paths::safe_join_install_path(backup_dir, rel));
  return ApplyPaths{std::move(staged), std::move(target), std::move(backup)};
}

std::expected<void, std::string> make_parent_folders(const ApplyPaths& paths, std::vector<fs::path>& created_in_install,
                                                     PendingDirectorySyncs& install_pending,
                                                     PendingDirectorySyncs& backup_pending) {
  // Folders made before a failure are already in the list, so the caller's undo can remove them.
  // Backup folders are not listed, as that undo only walks the install's.
  ORVEX_TRY(create_directories_durably(paths.target.parent_path(), &created_in_install, &install_pending));
  return create_directories_durably(paths.backup.parent_path(), nullptr, &backup_pending);
}

// The refusals and the pending flush come before the rename, so failing there leaves the target
// untouched.
std::expected<Backup, std::string> back_up_previous(const std::string& rel, const ApplyPaths& paths,
                                                    PendingDirectorySyncs* pending) {
  if (!paths::entry_exists(paths.target)) return Backup::none;
  // A folder is not an earlier version of a file: moving it away would take the player's content
  // with it when the backup is cleared.
  if (is_directory_entry(paths.target)) return std::unexpected(placement_failure(rel, platform::os_error_text(EISDIR)));
  // The same path twice in one plan: the first previous version must not be overwritten.
  if (paths::entry_exists(paths.backup)) return std::unexpected(backup_failure(rel, platform::os_error_text(EEXIST)));
  // A successful flush empties the list, so further files going into the same backup folders do
  // not flush them again here.
  if (pending != nullptr) {
    if (auto flushed = pending->flush(); !flushed) return std::unexpected(backup_failure(rel, flushed.error()));
  }
  // A rename silently replaces a file at its destination, hence the check for an existing backup
  // above.
  if (auto moved = rename_entry(paths.target, paths.backup); !moved) {
    return std::unexpected(backup_failure(rel, moved.error()));
  }
  // The previous version must be durably in the backup before its name is taken.
  if (auto synced = platform::sync_directory(paths.backup.parent_path()); !synced) {
    (void)rename_entry(paths.backup, paths.target);
    return std::unexpected(backup_failure(rel, synced.error()));
  }
  return Backup::moved;
}

std::expected<void, std::string> move_in(const std::string& rel, const ApplyPaths& paths, Backup backup) {
  if (auto placed = rename_entry(paths.staged, paths.target); !placed) {
    // The caller counts a file as applied only after this step succeeds, and its rollback is given
    // that count, so this file's previous version has to be put back here.
    if (backup == Backup::moved) (void)rename_entry(paths.backup, paths.target);
    return std::unexpected(placement_failure(rel, placed.error()));
  }
  return {};
}

}  // namespace orvex::staging
