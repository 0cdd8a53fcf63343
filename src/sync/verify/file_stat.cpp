#include "sync/verify/file_stat.hpp"

#include <sys/stat.h>

#include "base/text/path_text.hpp"

namespace orvex::verify {

std::optional<FileStat> stat_file(const std::filesystem::path& path) {
  if (text::holds_nul(path.native())) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return file_stat_of(st);
}

FileStat file_stat_of(const struct stat& st) {
  FileStat out;
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.regular = S_ISREG(st.st_mode);
  // tv_sec counts whole seconds with the nanoseconds always forward of it, so a negative tv_sec is
  // a time before the epoch.
  if (st.st_mtim.tv_sec >= 0) out.mtime_seconds = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
  return out;
}

bool exists_readable(const std::filesystem::path& path) {
  if (text::holds_nul(path.native())) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace orvex::verify
