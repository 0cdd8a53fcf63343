#include "base/platform/text_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/text/path_text.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::platform {

std::optional<std::string> read_text_file(const std::filesystem::path& file) {
  // The system would open the name cut at the NUL: another file.
  if (text::holds_nul(file.native())) return std::nullopt;
  // Non-blocking so that a FIFO in the file's place cannot hang the caller.
  const platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::nullopt;
  return read_text_from(fd.get());
}

std::optional<std::string> read_text_from(int fd) {
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (!text::is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace orvex::platform
