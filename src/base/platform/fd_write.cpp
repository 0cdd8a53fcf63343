/*
 * Repeats the system call until the view is empty, so that a short write leads to another round
 * for the rest.
 */
#include "base/platform/fd_write.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace orvex::platform {

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // When 4 of 10 bytes were taken, the next round offers the last 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int write_all_at(int fd, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      // Interrupted before any byte was written, so offset stays as it is.
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

}  // namespace orvex::platform
