#include "app/startup/instance_lock_judge.hpp"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "base/text/path_text.hpp"
#include "app/startup/instance_lock_age.hpp"
#include "app/startup/instance_lock_names.hpp"
#include "base/platform/process_info.hpp"
#include "base/platform/text_file.hpp"
#include "app/startup/launcher_lock.hpp"

namespace orvex::startup {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> file_name_text(const fs::path& path) {
  auto name = text::file_name_part(path);
  if (!name) return std::nullopt;
  return text::lossy_path_text(*name);
}

// The name the lock gives its owner: its own `exe`, or ours when it wrote none.
std::optional<std::string> lock_side_name(const records::LauncherLock& record, const InstanceLockOptions& self) {
  if (!record.exe.empty()) return file_name_text(fs::path(record.exe));
  if (!self.exe) return std::nullopt;
  return file_name_text(*self.exe);
}

// The running process's executable name, else the short name the system reports for it.
std::string process_side_name(pid_t pid) {
  if (auto exe = platform::process_exe_path(pid)) {
    if (auto name = file_name_text(without_deleted_mark(std::move(*exe)))) return *name;
  }
  if (auto name = platform::process_name(pid)) return text::lossy_utf8(*name);
  return {};
}

LockVerdict fresh_or_stale(const fs::path& lock, const InstanceLockOptions& self) {
  return is_lock_fresh(lock, self.clock->now()) ? LockVerdict::live : LockVerdict::stale;
}

}  // namespace

FoundLock inspect_lock(const fs::path& lock) {
  FoundLock found;
  // Non-blocking so that a FIFO put in the lock's place cannot hang the start.
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    found.missing = errno == ENOENT;
    return found;
  }
  found.file = platform::UniqueFd(fd);
  found.holder = try_lock_exclusive(found.file.get());
  found.text = platform::read_text_from(found.file.get());
  return found;
}

LockVerdict judge_lock(const FoundLock& found, const fs::path& lock, const InstanceLockOptions& self) {
  if (found.holder == FileLock::held_elsewhere) return LockVerdict::live;
  if (!found.text) return LockVerdict::stale;
  const auto record = records::parse_launcher_lock(*found.text);
  if (!record) return LockVerdict::stale;

  if (record->pid == self.pid) {
    // Nobody holds it: what named our pid was a launcher that has ended. Without flock we cannot
    // tell, and a lock that may be live is kept.
    return found.holder == FileLock::taken ? LockVerdict::stale : LockVerdict::live;
  }
  if (record->pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) return LockVerdict::stale;
  const auto pid = static_cast<pid_t>(record->pid);
  if (!platform::process_alive(pid)) return LockVerdict::stale;

  const auto lock_name = lock_side_name(*record, self);
  if (!lock_name) return fresh_or_stale(lock, self);
  const std::string process_name = process_side_name(pid);
  if (process_name.empty()) return fresh_or_stale(lock, self);
  return same_executable_name(process_name, *lock_name) ? LockVerdict::live : LockVerdict::stale;
}

void remove_stale_lock(const fs::path& lock, FoundLock found) {
  if (found.missing) return;
  // Holding its flock, no other launcher judging at the same time removes it twice.
  if (found.file && !names_open_file(lock, found.file.get())) return;
  ::unlink(lock.c_str());
}

}  // namespace orvex::startup
