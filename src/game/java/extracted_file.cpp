/*
 * Puts unpacked files and folders on disk with modes that do not depend on the umask. A file is
 * obtained through create, which clears the path and opens a new file, and is then filled by
 * successive write calls on the descriptor it owns. Folders must exist before create is called.
 */
#include "game/java/extracted_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "base/platform/os_error.hpp"

namespace orvex::java {

std::expected<ExtractedFile, std::string> ExtractedFile::create(const std::filesystem::path& path, mode_t mode) {
  // A name taken by an earlier entry is replaced, not written through.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM) {
    return std::unexpected(platform::os_error_text(errno));
  }
  // Drops set-id and sticky bits and write access for group and others: 0666 becomes 0644, and
  // 04755 becomes 0755.
  const mode_t masked = mode & kUnpackedModeMask;
  // If something still occupies the path, such as a folder that unlink could not remove, O_EXCL
  // makes the open fail.
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, masked));
  if (!fd) return std::unexpected(platform::os_error_text(errno));
  // Whatever the umask: the mode is the archive's, masked.
  if (::fchmod(fd.get(), masked) != 0) return std::unexpected(platform::os_error_text(errno));
  return ExtractedFile(std::move(fd));
}

std::expected<void, std::string> ExtractedFile::write(std::span<const std::byte> bytes) {
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    // A write may take fewer bytes than asked, so the loop moves on by n until nothing is left.
    const ssize_t n = ::write(fd_.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(platform::os_error_text(errno));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<void, std::string> make_unpacked_dirs(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> made;
  // Missing folders are noted before creation, since afterwards new and old ones look alike and
  // only new ones may have their mode changed.
  for (std::filesystem::path p = dir; !p.empty(); p = p.parent_path()) {
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) break;
    made.push_back(p);
    // The root is its own parent, so without this the walk would not end.
    if (p == p.parent_path()) break;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(platform::os_error_text(ec));
  for (const auto& p : made) ::chmod(p.c_str(), 0755);
  return {};
}

}  // namespace orvex::java
