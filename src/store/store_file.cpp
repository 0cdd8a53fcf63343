/*
 * Loads a JSON object from a file and replaces a file's whole content in one step. A missing file
 * reads as an empty object, while one that is unreadable, malformed or not an object gives an
 * error text. A write fills a temporary file beside the target, flushes it and renames it over the
 * target, so a reader opening the target finds the old content or the new, never a part. No lock
 * is taken: of two concurrent writes, the later rename wins.
 */
#include "store/store_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "json/parse.hpp"
#include "platform/fd_write.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"

namespace orvex::store {

namespace fs = std::filesystem;

namespace {

std::expected<std::string, int> read_all(int fd) {
  std::string out;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal came before any byte was read, so trying again loses nothing.
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

fs::path temporary_beside(const fs::path& file) {
  // pid and counter: two processes, or two writes of one process, never share a temporary.
  static std::atomic<unsigned> counter{0};
  fs::path temporary = file;
  // Appends to the file name instead of adding a component: "a/s.json" becomes
  // "a/s.json.tmp-123-0". Staying in one folder keeps the later rename within one file system.
  temporary += fmt::format(".tmp-{}-{}", ::getpid(), counter.fetch_add(1));
  return temporary;
}

}  // namespace

std::expected<json::Object, std::string> read_store_file(const fs::path& file) {
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    // Only absence counts as empty. Any other failure is reported, or a caller could take an
    // unreadable store for an empty one and write over it.
    if (errno == ENOENT) return json::Object{};
    return std::unexpected(fmt::format("cannot read store file {}: {}", file.string(), platform::os_error_text(errno)));
  }
  auto text = read_all(fd.get());
  if (!text) {
    return std::unexpected(
        fmt::format("cannot read store file {}: {}", file.string(), platform::os_error_text(text.error())));
  }
  auto value = json::parse(*text);
  if (!value) {
    return std::unexpected(
        fmt::format("store file {} is not valid JSON: {}", file.string(), value.error().to_string()));
  }
  json::Object* object = value->if_object();
  if (object == nullptr) {
    return std::unexpected(fmt::format("store file {} does not hold a JSON object", file.string()));
  }
  return std::move(*object);
}

std::expected<void, std::string> write_private_file_atomically(const fs::path& file, std::string_view bytes) {
  const auto failure = [&](int error) {
    return std::unexpected(
        fmt::format("cannot write store file {}: {}", file.string(), platform::os_error_text(error)));
  };
  const fs::path parent = file.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return failure(ec.value());
  }

  const fs::path temporary = temporary_beside(file);
  // Keeps the first failure: each later step runs only while this is 0, and the clean-up cannot
  // change what is reported.
  int error = 0;
  {
    // O_EXCL: the file is ours and private from its first byte.
    platform::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // Returns without unlinking, since on failure this call created nothing; an existing file of
    // that name is not ours to remove.
    if (!fd) return failure(errno);
    // The umask may have taken bits away; the file must be exactly 0600 whatever it is.
    if (::fchmod(fd.get(), 0600) != 0) error = errno;
    if (error == 0) error = platform::write_all(fd.get(), bytes);
    // Must precede the rename, or a crash could leave the new name on data that never reached the
    // disk.
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    // Closed by hand because close can report a late write error; release() keeps the destructor
    // from closing the descriptor again.
    if (error == 0 && ::close(fd.release()) != 0) error = errno;
  }
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failure(error);
  }
  // The new name itself made durable; if this fails the file is complete all the same.
  if (platform::UniqueFd dir(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir) {
    ::fsync(dir.get());
  }
  return {};
}

}  // namespace orvex::store
