// Judging a lock file that is already there: does a launcher still hold it (live), or is it a
// leftover that may be replaced (stale)?
//
// A holder keeps an exclusive flock(2) on its open lock file for as long as it runs. That is the
// one fact that cannot outlive the holder, so it decides first: a lock someone holds is live,
// whatever it says. A lock naming our own pid (a sandbox handing out the same pid at every start)
// is therefore live only while another open file holds it. The other rules look at the process
// the lock names, for file systems without flock and for holders that never took one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/startup/instance_lock_files.hpp"
#include "app/startup/instance_lock_options.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::startup {

enum class LockVerdict { live, stale };

// An existing lock as found.
struct FoundLock {
  platform::UniqueFd file;                 // open on the lock when it could be opened
  FileLock holder = FileLock::unsupported;  // `taken`: we hold it now, while judging and removing
  std::optional<std::string> text;         // none when unreadable or not UTF-8
  bool missing = false;                    // no file had the name when it was opened
};

// Opens the lock, tries its flock, reads its text.
FoundLock inspect_lock(const std::filesystem::path& lock);

// The verdict on a found lock; `lock` is its path, for its modification time.
LockVerdict judge_lock(const FoundLock& found, const std::filesystem::path& lock, const InstanceLockOptions& self);

// Deletes a lock judged stale (a failure is ignored). Only when the name still leads to the file
// judged: one replaced meanwhile belongs to someone else. A lock that was missing when judged is
// left alone: one that has the name now was created since, by a launcher that holds it.
void remove_stale_lock(const std::filesystem::path& lock, FoundLock found);

}  // namespace orvex::startup
