/*
 * Keeps a lock file with the game's pid, its log path and the time of writing, so that later calls
 * can tell whether that game still runs. write_session_lock stores it, check_session_lock answers
 * and clears a stale one, and release_session_lock removes it unless it belongs to another live
 * game. A lock counts as live when its pid is alive and that process did not start clearly after
 * the lock was written, which catches a pid the system has reused.
 */
#include "game/launch/minecraft_session_lock.hpp"

#include <fmt/format.h>

#include <limits>
#include <system_error>

#include "base/error/try.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/process_info.hpp"
#include "base/platform/process_start_time.hpp"
#include "base/platform/read_file.hpp"
#include "base/records/record.hpp"

namespace orvex::launch {

namespace fs = std::filesystem;

namespace {

// Boot time is known to the second and the start tick to 1/100 s: a process that started no
// more than this after the lock's time may still be the game.
constexpr auto kStartTolerance = std::chrono::seconds(2);

// A live pid that started after the lock was written cannot be the game the lock records.
bool started_after_lock(std::uint32_t pid, const records::UtcTime& started_at) {
  auto start = platform::process_start_time(static_cast<pid_t>(pid));
  // An unknown start time counts as not after, so a live pid keeps its lock: a wrong yes here
  // would let a running game's lock be removed.
  if (!start) return false;
  const auto lock_time = std::chrono::system_clock::time_point(std::chrono::seconds(started_at.seconds)) +
                         std::chrono::duration_cast<std::chrono::system_clock::duration>(
                             std::chrono::nanoseconds(started_at.nanoseconds));
  // For a lock written at 100 s, a start at 102 s may still be the game; one at 103 s is a later
  // process with the same pid.
  return *start > lock_time + kStartTolerance;
}

}  // namespace

bool is_process_alive(std::uint32_t pid) {
  // A larger value would turn negative in the cast to pid_t, and a negative pid names no single
  // process.
  if (pid > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return false;
  return platform::process_alive(static_cast<pid_t>(pid));
}

std::expected<fs::path, error::ContextError> session_lock_path(const platform::DataDir& data_dir) {
  if (!data_dir) return std::unexpected(error::ContextError(data_dir.error()));
  return *data_dir / kSessionLockFileName;
}

std::expected<std::optional<records::MinecraftSessionLock>, error::ContextError> read_session_lock(
    const platform::DataDir& data_dir) {
  const auto path = ORVEX_TRY(session_lock_path(data_dir));
  std::error_code ec;
  (void)fs::symlink_status(path, ec);
  // A failure to look at the path reads as no lock, and so does a link that leads nowhere; a file
  // that exists but cannot be read or parsed gives an error instead.
  if (ec || !fs::exists(path, ec)) return std::nullopt;
  const auto text = ORVEX_TRY_CONTEXT(fmt::format("read {}", path.string()), platform::read_whole_file(path));
  auto lock = ORVEX_TRY_CONTEXT(fmt::format("parse {}", path.string()),
                                records::read_from_text<records::MinecraftSessionLock>(text));
  return std::optional<records::MinecraftSessionLock>(std::move(lock));
}

std::expected<void, error::ContextError> write_session_lock(const platform::DataDir& data_dir, std::uint32_t pid,
                                                            const std::string& log_path,
                                                            const platform::Clock& clock) {
  const auto path = ORVEX_TRY(session_lock_path(data_dir));
  // The time is that of the write, so call this once the process exists: a start more than two
  // seconds later would make the game's own pid look reused.
  const records::MinecraftSessionLock lock{pid, log_path, records::UtcTime::from(clock.now())};
  // The temporary lies in the lock's own folder, so the rename stays on one file system; "x.json"
  // is first written as "x.json.tmp".
  fs::path temporary = path;
  temporary.replace_extension("json.tmp");
  platform::AtomicWriteOptions options;
  options.create_parent = true;
  options.temporary = temporary;
  auto written = platform::write_file_atomically_by_step(path, records::to_pretty(lock), std::move(options));
  if (!written) {
    std::string context;
    switch (written.error().step) {
      case platform::AtomicWriteStep::create_parent: context = fmt::format("mkdir {}", path.parent_path().string()); break;
      case platform::AtomicWriteStep::write: context = fmt::format("write {}", temporary.string()); break;
      case platform::AtomicWriteStep::rename:
        context = fmt::format("rename {} -> {}", temporary.string(), path.string());
        break;
    }
    return std::unexpected(error::ContextError(std::move(context), std::move(written.error().text)));
  }
  return {};
}

std::expected<void, error::ContextError> release_session_lock(const platform::DataDir& data_dir, std::uint32_t own_pid) {
  const auto path = ORVEX_TRY(session_lock_path(data_dir));
  const auto lock = ORVEX_TRY(read_session_lock(data_dir));
  // Another live game's lock stays in place, and this still counts as success. The caller's own
  // pid, a dead pid and a reused one all go on to the removal.
  if (lock && lock->pid != own_pid && is_process_alive(lock->pid) && !started_after_lock(lock->pid, lock->startedAt)) {
    return {};
  }
  std::error_code ec;
  fs::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return std::unexpected(error::ContextError(fmt::format("remove {}", path.string()), platform::os_error_text(ec)));
  }
  return {};
}

// Not a pure query: a stale lock is removed on the way. Passing the lock's own pid as the owner
// lets release_session_lock skip its liveness test, and a failed removal is ignored because the
// answer is false either way.
std::expected<bool, error::ContextError> check_session_lock(const platform::DataDir& data_dir) {
  const auto lock = ORVEX_TRY(read_session_lock(data_dir));
  if (!lock) return false;
  if (is_process_alive(lock->pid) && !started_after_lock(lock->pid, lock->startedAt)) return true;
  (void)release_session_lock(data_dir, lock->pid);
  return false;
}

}  // namespace orvex::launch
