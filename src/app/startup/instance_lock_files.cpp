/*
 * Direct system calls behind the instance lock: linking, writing, locking and identifying files.
 * Failures come back as values, either errno numbers or FileLock cases, and nothing is logged. A
 * flock belongs to the open file, so the descriptor given to either lock function must stay open
 * for as long as the lock is wanted.
 */
#include "app/startup/instance_lock_files.hpp"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/platform/fd_write.hpp"

namespace orvex::startup {

namespace fs = std::filesystem;

namespace {

class SystemLockFileOps final : public LockFileOps {
 public:
  int hard_link(const fs::path& target, const fs::path& link) const override {
    return ::link(target.c_str(), link.c_str()) == 0 ? 0 : errno;
  }
};

}  // namespace

const LockFileOps& system_lock_file_ops() {
  static const SystemLockFileOps ops;
  return ops;
}

std::expected<platform::UniqueFd, int> write_lock_file(platform::UniqueFd file, std::string_view record) {
  std::string bytes(record);
  bytes += '\n';
  if (const int error = platform::write_all(file.get(), bytes); error != 0) return std::unexpected(error);
  ::fsync(file.get());
  return file;
}

FileLock try_lock_exclusive(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return FileLock::taken;
  // EWOULDBLOCK alone proves another holder. Any other errno leaves the question open, and
  // judge_lock then goes by the process the lock names.
  return errno == EWOULDBLOCK ? FileLock::held_elsewhere : FileLock::unsupported;
}

FileLock lock_exclusive(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? FileLock::taken : FileLock::unsupported;
}

bool names_open_file(const fs::path& path, int fd) {
  struct stat named {};
  struct stat open {};
  // A name or descriptor that cannot be examined counts as a different file, so remove_stale_lock
  // deletes nothing then.
  if (::stat(path.c_str(), &named) != 0 || ::fstat(fd, &open) != 0) return false;
  return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace orvex::startup
