#include "base/platform/set_aside.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/platform/os_error.hpp"
#include "base/records/rfc3339.hpp"
#include "base/text/path_text.hpp"

namespace orvex::platform {

namespace {

constexpr int kMaxSameSecond = 100;

// rename(2) that refuses to replace an entry already there.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  // A file system without the flag (some FUSE ones, such as a shared Windows drive): the name is
  // looked at first instead.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::expected<std::filesystem::path, std::string> set_aside(const std::filesystem::path& path, const Clock& clock) {
  if (text::holds_nul(path.native()) || !path.has_filename()) return std::unexpected(os_error_text(EINVAL));
  const std::string base =
      path.filename().native() + ".unreadable-" + records::compact_utc_stamp(records::UtcTime::from(clock.now()));
  for (int n = 1; n <= kMaxSameSecond; ++n) {
    std::filesystem::path aside = path;
    aside.replace_filename(n == 1 ? base : fmt::format("{}-{}", base, n));
    const int error = rename_no_replace(path, aside);
    if (error == 0) return aside;
    if (error != EEXIST) return std::unexpected(os_error_text(error));
  }
  return std::unexpected(os_error_text(EEXIST));
}

}  // namespace orvex::platform
