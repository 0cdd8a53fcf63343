#include "base/platform/atomic_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "base/platform/fd_write.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/text/path_text.hpp"

namespace orvex::platform {

namespace fs = std::filesystem;

fs::path temporary_name_beside(const fs::path& file) {
  static std::atomic<unsigned> counter{0};
  fs::path temporary = file;
  temporary += fmt::format(".tmp-{}-{}", ::getpid(), counter.fetch_add(1));
  return temporary;
}

std::expected<void, std::string> sync_directory(const fs::path& dir) {
  UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::unexpected(os_error_text(errno));
  if (::fsync(fd.get()) != 0) return std::unexpected(os_error_text(errno));
  return {};
}

std::expected<void, AtomicWriteFailure> write_file_atomically_by_step(const fs::path& file, std::string_view bytes,
                                                                      AtomicWriteOptions options) {
  const auto failure = [](AtomicWriteStep step, int error) {
    return std::unexpected(AtomicWriteFailure{step, os_error_text(error)});
  };
  // The system would write the name cut at the NUL: another file, the temporary's name included.
  if (text::holds_nul(file.native())) return failure(AtomicWriteStep::write, EINVAL);
  const fs::path parent = file.parent_path();
  if (options.create_parent && !parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return failure(AtomicWriteStep::create_parent, ec.value());
  }

  const fs::path temporary = options.temporary ? *options.temporary : temporary_name_beside(file);
  // A leftover of an earlier write; if it cannot go, the creation below says why.
  if (options.temporary) ::unlink(temporary.c_str());
  int error = 0;
  {
    // O_EXCL and O_NOFOLLOW: the temporary is a new file of ours, never something planted there.
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode));
    if (!fd) return failure(AtomicWriteStep::write, errno);
    if (::fchmod(fd.get(), options.mode) != 0) error = errno;
    if (error == 0) error = write_all(fd.get(), bytes);
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    if (error == 0 && ::close(fd.release()) != 0) error = errno;
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failure(AtomicWriteStep::write, error);
  }
  if (options.before_rename) options.before_rename(temporary);
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    return failure(AtomicWriteStep::rename, error);
  }
  // The new name made durable; if this fails the file is complete all the same.
  (void)sync_directory(parent);
  return {};
}

std::expected<void, std::string> write_file_atomically(const fs::path& file, std::string_view bytes,
                                                       AtomicWriteOptions options) {
  auto written = write_file_atomically_by_step(file, bytes, std::move(options));
  if (!written) return std::unexpected(std::move(written.error().text));
  return {};
}

}  // namespace orvex::platform
