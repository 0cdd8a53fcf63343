/*
 * Reads a store file into a JSON object and replaces it with new bytes. Reading goes open, read to
 * the end, parse, check for an object; a failure becomes a StoreFileError whose damaged flag tells
 * lasting damage from a passing fault. Writing leaves the atomic replacement to the platform
 * layer.
 */
#include "app/store/store_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "base/json/parse.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::store {

namespace fs = std::filesystem;

namespace {

std::expected<std::string, int> read_all(int fd) {
  std::string out;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before it gave data, so the same read is tried again.
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::expected<json::Object, StoreFileError> read_store_file(const fs::path& file) {
  const auto unreadable = [&](int error) {
    // A link, or a folder, where the file belongs.
    const bool damaged = error == ELOOP || error == EISDIR;
    return std::unexpected(StoreFileError{
        fmt::format("cannot read store file {}: {}", file.string(), platform::os_error_text(error)), damaged});
  };
  // With O_NOFOLLOW a link as the last path part fails here with ELOOP; a folder opens read-only
  // without error and fails only at the first read, with EISDIR.
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    // Only a missing file counts as empty; a refused permission, say, stays an error with damaged
    // false.
    if (errno == ENOENT) return json::Object{};
    return unreadable(errno);
  }
  auto text = read_all(fd.get());
  if (!text) return unreadable(text.error());
  auto value = json::parse(*text);
  if (!value) {
    return std::unexpected(StoreFileError{
        fmt::format("store file {} is not valid JSON: {}", file.string(), value.error().to_string()), true});
  }
  json::Object* object = value->if_object();
  if (object == nullptr) {
    return std::unexpected(StoreFileError{fmt::format("store file {} does not hold a JSON object", file.string()), true});
  }
  return std::move(*object);
}

std::expected<void, std::string> write_private_file_atomically(const fs::path& file, std::string_view bytes) {
  auto written = platform::write_file_atomically(file, bytes, {.mode = 0600, .create_parent = true});
  if (!written) return std::unexpected(fmt::format("cannot write store file {}: {}", file.string(), written.error()));
  return {};
}

}  // namespace orvex::store
