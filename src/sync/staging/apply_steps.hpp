// The steps that move one planned file into the install, each with its own rule and failure text.
// `apply_staged_files` runs them in order for every file and undoes the whole apply at the first
// failure; a step that fails leaves its own file as it found it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "sync/paths/path_guards.hpp"
#include "sync/paths/resolved_dirs.hpp"
#include "sync/staging/durable_dirs.hpp"

namespace orvex::staging {

// Where one file is: staged, in the install, and in this apply's backup folder.
struct ApplyPaths {
  std::filesystem::path staged;
  std::filesystem::path target;
  std::filesystem::path backup;
};

// The staging, install and backup joins of `rel`, in that order; the first refusal's text. Each
// root's folders are resolved once for the whole apply.
std::expected<ApplyPaths, std::string> join_apply_paths(const paths::ResolvedDirs& install_root,
                                                        const paths::ResolvedDirs& staging_dir,
                                                        const paths::ResolvedDirs& backup_dir,
                                                        const std::string& rel);

// The missing parents of the target, then those of the backup file; every install folder made is
// appended to `created_in_install`, outermost first. The folders holding the new entries are noted
// in `install_pending` and `backup_pending`, to be flushed once something depends on them.
std::expected<void, std::string> make_parent_folders(const ApplyPaths& paths,
                                                     std::vector<std::filesystem::path>& created_in_install,
                                                     PendingDirectorySyncs& install_pending,
                                                     PendingDirectorySyncs& backup_pending);

enum class Backup {
  none,   // nothing was at the target
  moved,  // the previous version is in the backup folder
};

// Renames the previous version at the target to its backup file and flushes that folder; the
// backup folders still `pending` are flushed first, so the moved file can be found after a power
// cut. Refused with the target left in place: a folder at the target (it is no earlier version of
// a file), a backup file already there (the same path twice in one plan), a failed rename or flush.
std::expected<Backup, std::string> back_up_previous(const std::string& rel, const ApplyPaths& paths,
                                                    PendingDirectorySyncs* pending = nullptr);

// Renames the staged file to the target. On failure a previous version that `backup` says was
// moved goes back to the target (a failure of that is ignored) before the text is answered.
std::expected<void, std::string> move_in(const std::string& rel, const ApplyPaths& paths, Backup backup);

}  // namespace orvex::staging
