#include "sync/staging/recover_apply.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/atomic_file.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/staging/apply_plan.hpp"
#include "sync/staging/layout.hpp"
#include "sync/staging/rollback.hpp"

namespace orvex::staging {

namespace fs = std::filesystem;

namespace {

bool is_real_folder(const fs::path& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether nothing but folders lies under `dir`, links not followed; `plan_counts` says whether the
// plan itself is some of that nothing. A plan's temporary left by a write cut short is nothing.
bool holds_only_folders(const fs::path& dir, bool plan_counts) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it.depth() == 0) {
      const std::string name = it->path().filename().string();
      if (name == kApplyPlanTemporaryName || (plan_counts && name == kApplyPlanName)) continue;
    }
    if (!is_real_folder(it->path())) return false;
  }
  return !ec;
}

// The plan's files that the undo acts on: each new one, and each replaced one whose previous
// version is still in the backup (the others are the previous version already, or were never
// moved). A backup is never a folder: the apply does not move one.
std::vector<std::string> files_to_undo(const fs::path& stamp_dir, const ApplyPlan& plan) {
  std::vector<std::string> rels;
  for (const ApplyPlanFile& file : plan.files) {
    if (file.previous) {
      auto backup = paths::safe_join_install_path(stamp_dir, file.path);
      struct stat info{};
      if (!backup || ::lstat(backup->c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    }
    rels.push_back(file.path);
  }
  return rels;
}

void remove_stamp(const fs::path& stamp_dir) {
  std::error_code ignored;
  fs::remove_all(stamp_dir, ignored);
  (void)platform::sync_directory(stamp_dir.parent_path());
}

void recover_stamp(const fs::path& install_root, const fs::path& stamp_dir) {
  auto plan = read_apply_plan(stamp_dir);
  if (!plan) {
    log::warn(log::kCommandsTarget, "Plan de transaction illisible, sauvegarde conservée ({}): {}",
              stamp_dir.string(), plan.error());
    return;
  }
  if (!*plan) {
    if (holds_only_folders(stamp_dir, false)) return remove_stamp(stamp_dir);
    log::warn(log::kCommandsTarget, "Sauvegarde de transaction sans plan conservée ({})", stamp_dir.string());
    return;
  }
  // Every path is joined under the root or under the stamp folder, never followed out of them.
  const std::vector<std::string> rels = files_to_undo(stamp_dir, **plan);
  rollback_transaction(install_root, stamp_dir, rels);
  if (!holds_only_folders(stamp_dir, true)) {
    // The plan stays with what could not go back: the next start tries again.
    log::warn(log::kCommandsTarget, "Application interrompue annulée en partie, sauvegarde conservée ({})",
              stamp_dir.string());
    return;
  }
  log::warn(log::kCommandsTarget, "Application interrompue annulée, version précédente rétablie ({})",
            stamp_dir.string());
  remove_stamp(stamp_dir);
}

}  // namespace

void recover_interrupted_applies(const fs::path& install_root) {
  // An empty or relative path names no install: it would resolve against the working folder.
  if (install_root.empty() || install_root.is_relative()) return;
  const fs::path base = install_root / kTransactionBackupDirName;
  // A link there is no folder of ours: the next apply replaces it.
  if (!is_real_folder(base)) return;
  std::vector<std::string> stamps;
  std::error_code ec;
  for (auto it = fs::directory_iterator(base, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (is_real_folder(it->path())) stamps.push_back(it->path().filename().string());
  }
  // Stamps sort as their times: a later apply is undone before the one it followed.
  std::ranges::sort(stamps, std::greater{});
  for (const std::string& stamp : stamps) recover_stamp(install_root, base / stamp);
}

}  // namespace orvex::staging
