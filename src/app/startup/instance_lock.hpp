// The machine-wide instance lock: one launcher at a time under one user profile, across sessions.
//
// The lock is `launcher-instance.lock` in the application data folder, a small record naming its
// owner. It is written under a temporary name, flushed, then hard-linked into place, so it appears
// complete or not at all; the holder keeps it open, with an exclusive flock(2), until it exits. An
// existing lock is judged live or stale (instance_lock_judge.hpp); a stale one is removed and the
// creation tried once more. The holder never deletes its lock: the next start finds it stale.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/startup/app_state.hpp"
#include "app/startup/instance_lock_options.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::startup {

inline constexpr std::string_view kLockFileName = "launcher-instance.lock";
inline constexpr std::string_view kLauncherAlreadyRunning = "Orvex Ulmar Launcher est déjà ouvert sur cette machine.";
inline constexpr std::string_view kLockNotAcquired = "Impossible d'acquérir le verrou d'instance launcher.";
inline constexpr int kLockAttempts = 2;

// The lock's temporary name for a process: the lock's name, ".tmp-", the pid.
std::string lock_temporary_name(std::uint32_t pid);

// Takes the lock in `dir` and answers the open, flocked lock file; the error is the text the start
// stops with.
std::expected<platform::UniqueFd, std::string> open_instance_lock(const std::filesystem::path& dir,
                                                                  const InstanceLockOptions& self);

// The setup step's form: takes the lock and keeps the open file in `state.instance_lock` (closing
// one kept there before) for the rest of the process.
std::expected<void, std::string> acquire_instance_lock(const std::filesystem::path& dir, AppState& state);
std::expected<void, std::string> acquire_instance_lock(const std::filesystem::path& dir, AppState& state,
                                                       const InstanceLockOptions& self);

// An ordinary exit's last step, once nothing of the launcher touches its data folder any more:
// empties the held lock file and closes it. The file stays on disk, without a record: a launcher
// started from now on finds it stale at once, even while what is left of this process (its own
// end, a parent that has not reaped it yet) still runs under the pid and name the record gave.
// Nothing happens when no lock is held.
void release_instance_lock(AppState& state);

}  // namespace orvex::startup
