#include "base/platform/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/text/path_text.hpp"

namespace orvex::platform {

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& file) {
  // The system would open the name cut at the NUL: another file.
  if (text::holds_nul(file.native())) return std::unexpected(os_error_text(EINVAL));
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(os_error_text(errno));
  // A regular file is read in one call of its length (one more byte sees its end); anything else,
  // or a file that grows meanwhile, goes on in large blocks.
  constexpr std::size_t kBlock = 64 * 1024;
  std::size_t want = kBlock;
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    want = static_cast<std::size_t>(info.st_size) + 1;
  }
  std::string content;
  while (true) {
    const std::size_t had = content.size();
    // The end is most often seen within the room already there: growing the text only to find
    // nothing more would double a large file's buffer.
    if (had > 0 && content.capacity() > had && content.capacity() - had < want) want = content.capacity() - had;
    // The room is read into as it is: filling it with zeros first would write every page twice.
    ssize_t n = 0;
    int read_errno = 0;
    content.resize_and_overwrite(had + want, [&](char* data, std::size_t) {
      n = ::read(fd.get(), data + had, want);
      read_errno = errno;
      return had + static_cast<std::size_t>(n > 0 ? n : 0);
    });
    if (n == 0) return content;
    if (n < 0) {
      if (read_errno == EINTR) continue;
      return std::unexpected(os_error_text(read_errno));
    }
    want = kBlock;
  }
}

}  // namespace orvex::platform
