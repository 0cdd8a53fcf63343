/*
 * Serves a file's bytes through POSIX read, repeating a call that a signal interrupted.
 */
#include "base/archive/file_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/platform/os_error.hpp"

namespace orvex::archive {

std::expected<FileReader, std::string> FileReader::open(const std::filesystem::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(platform::os_error_text(errno));
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return FileReader(std::move(fd));
}

std::expected<std::size_t, std::string> FileReader::read(std::span<std::byte> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
    // A short count is passed on as it is and 0 marks the end of the file; callers that need a
    // full buffer use read_fully.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(platform::os_error_text(errno));
  }
}

}  // namespace orvex::archive
