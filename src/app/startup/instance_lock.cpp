#include "app/startup/instance_lock.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "base/error/try.hpp"
#include "base/platform/fd_write.hpp"
#include "base/text/path_text.hpp"
#include "app/startup/instance_lock_age.hpp"
#include "app/startup/instance_lock_files.hpp"
#include "app/startup/instance_lock_judge.hpp"
#include "app/startup/launcher_lock.hpp"

namespace orvex::startup {

namespace fs = std::filesystem;

namespace {

// The open lock file, or the errno of the step that failed; EEXIST means a lock is in the way.
using Attempt = std::expected<platform::UniqueFd, int>;

records::LauncherLock own_record(const InstanceLockOptions& self) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(self.clock->now().time_since_epoch()).count();
  return records::LauncherLock{
      .pid = self.pid,
      .exe = self.exe ? text::lossy_path_text(*self.exe) : std::string(),
      .created_at = seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0,
  };
}

// The file is ours once the lock's name is seen to lead to it; a name that leads elsewhere means
// another launcher's lock took its place.
Attempt hold(platform::UniqueFd file, const fs::path& lock) {
  if (!names_open_file(lock, file.get())) return std::unexpected(EEXIST);
  return file;
}

// For file systems without hard links. The file is visible before it is written: its flock, taken
// before any byte, keeps judges off it, and one that removed it first is noticed by hold().
Attempt create_directly(const fs::path& lock, const records::LauncherLock& record) {
  platform::UniqueFd file(::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!file) return std::unexpected(errno);
  lock_exclusive(file.get());
  auto written = ORVEX_TRY(write_lock_file(std::move(file), records::to_compact(record)));
  return hold(std::move(written), lock);
}

Attempt create_lock(const fs::path& dir, const fs::path& lock, const InstanceLockOptions& self) {
  const records::LauncherLock record = own_record(self);
  const fs::path temporary = dir / lock_temporary_name(self.pid);

  platform::UniqueFd file(::open(temporary.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!file) return std::unexpected(errno);
  // Locked before it gets the lock's name, so the lock is never visible without its flock. Held
  // elsewhere only by a launcher sharing our pid (another pid namespace) that is writing it now.
  if (try_lock_exclusive(file.get()) == FileLock::held_elsewhere) return std::unexpected(EEXIST);
  if (::ftruncate(file.get(), 0) != 0) return std::unexpected(errno);
  // A failure leaves the temporary for the clean-up of a later start.
  if (const int error = platform::write_all(file.get(), records::serialize_launcher_lock(record)); error != 0) {
    return std::unexpected(error);
  }
  if (::fsync(file.get()) != 0) return std::unexpected(errno);

  const int linked = self.files->hard_link(temporary, lock);
  if (linked == 0 || linked == EEXIST) {
    ::unlink(temporary.c_str());
    if (linked == EEXIST) return std::unexpected(EEXIST);
    return hold(std::move(file), lock);
  }
  file.reset();
  auto direct = create_directly(lock, record);
  ::unlink(temporary.c_str());
  return direct;
}

}  // namespace

std::string lock_temporary_name(std::uint32_t pid) { return fmt::format("{}.tmp-{}", kLockFileName, pid); }

std::expected<platform::UniqueFd, std::string> open_instance_lock(const fs::path& dir,
                                                                  const InstanceLockOptions& self) {
  const fs::path lock = dir / kLockFileName;
  remove_old_lock_temporaries(dir, kLockFileName, self.clock->now());

  for (int attempt = 1; attempt <= kLockAttempts; ++attempt) {
    auto made = create_lock(dir, lock, self);
    if (made) return std::move(*made);
    if (made.error() != EEXIST) return std::unexpected(fmt::format("open {}", text::lossy_path_text(lock)));
    FoundLock found = inspect_lock(lock);
    if (judge_lock(found, lock, self) == LockVerdict::live) {
      return std::unexpected(std::string(kLauncherAlreadyRunning));
    }
    remove_stale_lock(lock, std::move(found));
  }
  return std::unexpected(std::string(kLockNotAcquired));
}

std::expected<void, std::string> acquire_instance_lock(const fs::path& dir, AppState& state,
                                                       const InstanceLockOptions& self) {
  auto file = ORVEX_TRY(open_instance_lock(dir, self));
  if (!state.instance_lock) return std::unexpected(std::string(kLauncherLockStatePoisoned));
  auto guard = state.instance_lock->lock();
  // The file closes on the way out; the lock left on disk names an ended launcher: stale.
  if (!guard) return std::unexpected(std::string(kLauncherLockStatePoisoned));
  **guard = std::move(file);
  return {};
}

std::expected<void, std::string> acquire_instance_lock(const fs::path& dir, AppState& state) {
  return acquire_instance_lock(dir, state, this_process_lock_options());
}

void release_instance_lock(AppState& state) {
  if (!state.instance_lock) return;
  auto guard = state.instance_lock->lock();
  if (!guard) return;
  std::optional<platform::UniqueFd>& held = **guard;
  if (!held) return;
  // Through our own descriptor: only the file we created is emptied, whatever the name leads to
  // now. Emptied while its flock is still ours, so that no judge reads the record once it is free.
  if (*held) (void)::ftruncate(held->get(), 0);
  held.reset();
}

}  // namespace orvex::startup
