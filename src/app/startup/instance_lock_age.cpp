#include "app/startup/instance_lock_age.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/text/path_text.hpp"

namespace orvex::startup {

namespace fs = std::filesystem;
using std::chrono::system_clock;

namespace {

system_clock::time_point modified(const struct stat& info) {
  // Nanosecond time points end in 2262: later (or much earlier) times saturate instead of wrapping.
  constexpr std::int64_t limit = 9'000'000'000;
  if (info.st_mtim.tv_sec > limit) return system_clock::time_point::max();
  if (info.st_mtim.tv_sec < -limit) return system_clock::time_point::min();
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool is_lock_fresh(const fs::path& lock, system_clock::time_point now) {
  struct stat info {};
  if (::stat(lock.c_str(), &info) != 0) return false;
  // In the future, or no more than the limit in the past.
  return modified(info) >= now - kLockMaxAge;
}

bool is_lock_temporary_name(std::string_view entry, std::string_view lock_name) {
  return entry.starts_with(lock_name) && entry.substr(lock_name.size()).starts_with(".tmp-");
}

void remove_old_lock_temporaries(const fs::path& dir, std::string_view lock_name, system_clock::time_point now) {
  const std::unique_ptr<DIR, DirCloser> listing(::opendir(dir.c_str()));
  if (!listing) return;
  const int dir_fd = ::dirfd(listing.get());
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (!text::is_valid_utf8(name) || !is_lock_temporary_name(name, lock_name)) continue;
    struct stat info {};
    // The entry's own time: a link is judged by itself, not by what it points to.
    if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (modified(info) < now - kLockMaxAge) ::unlinkat(dir_fd, entry->d_name, 0);
  }
}

}  // namespace orvex::startup
