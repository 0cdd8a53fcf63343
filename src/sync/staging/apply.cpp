#include "sync/staging/apply.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "sync/paths/path_text.hpp"
#include "sync/staging/apply_plan.hpp"
#include "sync/staging/apply_steps.hpp"
#include "sync/staging/durable_dirs.hpp"
#include "sync/staging/layout.hpp"
#include "sync/staging/own_folders.hpp"
#include "sync/staging/rollback.hpp"

namespace orvex::staging {

namespace fs = std::filesystem;

namespace {

// A fresh folder of this apply's own: never one that an earlier apply left with its backups. Both
// it and the backup base are real folders of the install, never reached through a link. Its entry
// is flushed with the other backup folders once the plan is in it, before the first rename.
std::expected<fs::path, std::string> create_backup_dir(const fs::path& install_root, const platform::Clock& clock,
                                                       PendingDirectorySyncs& pending) {
  ORVEX_TRY(create_directories_durably(install_root, nullptr, &pending));
  const auto root = ORVEX_TRY(open_install_root(install_root));
  const std::string base_name(kTransactionBackupDirName);
  const auto base = ORVEX_TRY(open_own_folder(root.get(), base_name, Existing::reuse));
  if (base.made) pending.add(install_root);
  const std::string stamp = stamp_name(clock.now());
  ORVEX_TRY(open_own_folder(base.fd.get(), stamp, Existing::refuse));
  pending.add(install_root / base_name);
  return install_root / base_name / stamp;
}

// `body` for each index below `count`, on the bounded-parallel loop: one chunk per processor, of
// at least 64 indexes.
void for_each_in_parallel(std::size_t count, const std::function<void(std::size_t)>& body) {
  const std::size_t threads = std::max<std::size_t>(runtime::available_processors().value_or(1), 1);
  runtime::parallel_for_each(count, std::max<std::size_t>(64, (count + threads - 1) / threads), body);
}

// What one apply has changed so far, enough to undo it or to finish it.
struct ApplyJournal {
  std::size_t applied = 0;                    // the planned files in place: the first ones, in plan order
  std::set<fs::path> replaced_in;             // the folders of those that replaced a previous version
  std::vector<fs::path> created_in_install;   // folders made for new files, outermost first
  PendingDirectorySyncs install_pending;      // install folders holding new, unflushed entries
  PendingDirectorySyncs backup_pending;       // the same in the backup folder
};

// Puts back what the apply already moved, so the install is never left half new.
void undo_apply(const fs::path& install_root, const fs::path& backup_dir,
                std::span<const records::ManifestFile> planned, const ApplyJournal& journal) {
  rollback_transaction(install_root, backup_dir, planned, journal.applied);
  // The folders made for new files go too, innermost first; one that holds anything stays.
  for (auto it = journal.created_in_install.rbegin(); it != journal.created_in_install.rend(); ++it) {
    std::error_code ignored;
    fs::remove(*it, ignored);
  }
}

// The backups may only go once the new names that replaced them are on disk; otherwise they stay,
// and the apply has still succeeded. New files replaced nothing: without a previous version
// nothing needs flushing before the (then empty) backup folder goes. The plan goes first, whatever
// becomes of the backups: once it is gone the next start undoes nothing, and a backup folder left
// without it is never taken for an apply to undo.
std::expected<void, std::string> clear_backup(const fs::path& backup_dir, ApplyJournal& journal) {
  std::optional<std::string> keep;
  if (!journal.replaced_in.empty()) {
    if (auto flushed = journal.install_pending.flush(); !flushed) keep = std::move(flushed.error());
  }
  for (const fs::path& dir : journal.replaced_in) {
    if (keep) break;
    if (auto synced = platform::sync_directory(dir); !synced) keep = std::move(synced.error());
  }
  if (auto removed = remove_apply_plan(backup_dir); !removed) {
    return std::unexpected(fmt::format("Fin de transaction impossible ({}): {}", backup_dir.string(), removed.error()));
  }
  if (keep) {
    log::warn(log::kCommandsTarget, "Sauvegarde de transaction conservée ({}): {}", backup_dir.string(), *keep);
    return {};
  }
  std::error_code ignored;
  fs::remove_all(backup_dir, ignored);
  return {};
}

// Each planned file as the plan records it: whether something is at its target now, before
// anything moves. A target the joins refuse counts as taken: the apply will not move it, and a
// recovery then only puts back a previous version it finds, never deleting what is there.
ApplyPlan plan_of(std::span<const records::ManifestFile> planned, const paths::ResolvedDirs& install) {
  ApplyPlan plan;
  plan.files.resize(planned.size());
  for_each_in_parallel(planned.size(), [&](std::size_t i) {
    ApplyPlanFile& file = plan.files[i];
    file.path = paths::normalize_separators(planned[i].path);
    const paths::PlainLook look = install.look(file.path);
    if (look.kind != paths::PlainLook::Kind::full_road) {
      file.previous = look.kind != paths::PlainLook::Kind::absent;
      return;
    }
    auto target = paths::safe_join_install_path(install, file.path);
    file.previous = !target || paths::entry_exists(*target);
  });
  return plan;
}

// The joins of the next files, walked on the bounded-parallel loop a window at a time while every
// move stays on this thread in plan order. A join read ahead gives the answer it would give at its
// turn: the moves of earlier files only make folders, fill a path no later file names again (a
// repeated path is joined at its turn), and on roots whose given and canonical forms are the same
// text a folder made meanwhile changes no answer.
class JoinsAhead {
 public:
  JoinsAhead(std::span<const records::ManifestFile> planned, const paths::ResolvedDirs& install,
             const paths::ResolvedDirs& staged, const paths::ResolvedDirs& backups)
      : planned_(planned), install_(install), staged_(staged), backups_(backups) {
    auto same_text = [](const paths::ResolvedDirs& dirs) { return dirs.root().canonical() == dirs.root().given(); };
    // A "\\" path would be joined as another spelling of a path the mask below compares as text.
    enabled_ = same_text(install) && same_text(staged) && same_text(backups) &&
               std::ranges::none_of(planned, [](const records::ManifestFile& file) {
                 return file.path.find('\\') != std::string::npos;
               });
    if (enabled_) first_of_path_ = first_of_each_path(planned);
  }

  std::expected<ApplyPaths, std::string> take(std::size_t index, const std::string& rel) {
    if (!enabled_) return join_apply_paths(install_, staged_, backups_, rel);
    if (index >= window_start_ + joins_.size()) fill_from(index);
    auto& joined = joins_[index - window_start_];
    if (!joined) return join_apply_paths(install_, staged_, backups_, rel);
    return std::move(*joined);
  }

 private:
  static constexpr std::size_t kWindow = 2048;

  void fill_from(std::size_t start) {
    window_start_ = start;
    const std::size_t count = std::min(kWindow, planned_.size() - start);
    joins_.assign(count, std::nullopt);
    for_each_in_parallel(count, [&](std::size_t j) {
      if (first_of_path_[start + j]) joins_[j] = join_apply_paths(install_, staged_, backups_, planned_[start + j].path);
    });
  }

  // Whether each entry is the first of the plan to name its path (as text).
  static std::vector<bool> first_of_each_path(std::span<const records::ManifestFile> planned) {
    std::vector<std::uint32_t> order(planned.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::ranges::stable_sort(order, [&](std::uint32_t a, std::uint32_t b) { return planned[a].path < planned[b].path; });
    std::vector<bool> first(planned.size(), false);
    for (std::size_t k = 0; k < order.size(); ++k) {
      first[order[k]] = k == 0 || planned[order[k]].path != planned[order[k - 1]].path;
    }
    return first;
  }

  std::span<const records::ManifestFile> planned_;
  const paths::ResolvedDirs& install_;
  const paths::ResolvedDirs& staged_;
  const paths::ResolvedDirs& backups_;
  bool enabled_ = false;
  std::size_t window_start_ = 0;
  std::vector<std::optional<std::expected<ApplyPaths, std::string>>> joins_;
  std::vector<bool> first_of_path_;  // the entries read ahead: a repeated path is joined at its turn
};

}  // namespace

std::expected<void, std::string> apply_staged_files(const fs::path& install_root, const fs::path& staging_dir,
                                                    std::span<const records::ManifestFile> planned,
                                                    const ApplyProbe& probe, const platform::Clock& clock) {
  ApplyJournal journal;
  const auto backup_dir = ORVEX_TRY(create_backup_dir(install_root, clock, journal.backup_pending));

  auto notify = [&](ApplyPoint point, std::size_t index) {
    if (probe) probe(point, index);
  };
  auto undo_and_fail = [&](std::string text) -> std::expected<void, std::string> {
    undo_apply(install_root, backup_dir, planned, journal);
    return std::unexpected(std::move(text));
  };

  // Each root's folders resolved once: a file then costs one metadata call per join. The three
  // tables share a modest descriptor budget.
  constexpr std::size_t kOpenFoldersPerRoot = 256;
  const paths::ResolvedDirs install(paths::ResolvedRoot(install_root), kOpenFoldersPerRoot);
  const paths::ResolvedDirs staged(paths::ResolvedRoot(staging_dir), kOpenFoldersPerRoot);
  const paths::ResolvedDirs backups(paths::ResolvedRoot(backup_dir), kOpenFoldersPerRoot);
  // The plan, then the stamp folder's own entry, on disk before the first rename: whenever the
  // apply stops from here on, the next start finds what to undo.
  ORVEX_TRY(write_apply_plan(backup_dir, plan_of(planned, install)));
  ORVEX_TRY(journal.backup_pending.flush());
  JoinsAhead ahead(planned, install, staged, backups);
  std::pair<std::string, std::string> folders_ready;  // the last file's target and backup folders, made
  for (std::size_t index = 0; index < planned.size(); ++index) {
    notify(ApplyPoint::before_file, index);
    const std::string rel = paths::normalize_separators(planned[index].path);

    auto file = ahead.take(index, rel);
    if (!file) return undo_and_fail(std::move(file.error()));
    // Files of one folder mostly follow each other in a plan: folders this apply has just made or
    // found are not looked at again for the next file in them.
    std::string target_folder = file->target.parent_path().native();
    std::string backup_folder = file->backup.parent_path().native();
    if (target_folder != folders_ready.first || backup_folder != folders_ready.second) {
      if (auto made = make_parent_folders(*file, journal.created_in_install, journal.install_pending,
                                          journal.backup_pending);
          !made) {
        return undo_and_fail(std::move(made.error()));
      }
      folders_ready = {std::move(target_folder), std::move(backup_folder)};
    }
    auto backup = back_up_previous(rel, *file, &journal.backup_pending);
    if (!backup) return undo_and_fail(std::move(backup.error()));
    if (*backup == Backup::moved) notify(ApplyPoint::after_backup, index);

    if (auto placed = move_in(rel, *file, *backup); !placed) return undo_and_fail(std::move(placed.error()));
    ++journal.applied;
    if (*backup == Backup::moved) journal.replaced_in.insert(file->target.parent_path());
    notify(ApplyPoint::after_place, index);
  }

  if (auto cleared = clear_backup(backup_dir, journal); !cleared) return undo_and_fail(std::move(cleared.error()));
  return {};
}

}  // namespace orvex::staging
