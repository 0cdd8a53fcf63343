#include "install/atomic_write.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_write.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"

namespace orvex::install {

namespace fs = std::filesystem;

std::expected<void, std::string> write_file_atomically(const fs::path& file, std::string_view bytes) {
  // The pid keeps two processes writing the same file from sharing one temporary.
  fs::path temporary = file;
  temporary += fmt::format(".tmp-{}", ::getpid());

  int error = 0;
  {
    platform::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) return std::unexpected(platform::os_error_text(errno));
    error = platform::write_all(fd.get(), bytes);
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    if (error == 0 && ::close(fd.release()) != 0) error = errno;
  }
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return std::unexpected(platform::os_error_text(error));
  }
  // Make the new name itself durable; a failure here leaves a complete file either way.
  if (platform::UniqueFd dir(::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      dir) {
    ::fsync(dir.get());
  }
  return {};
}

}  // namespace orvex::install
