// What verification and the install record read of a file's metadata (links followed).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

struct stat;

namespace orvex::verify {

struct FileStat {
  std::uint64_t size = 0;
  // Whole seconds since the Unix epoch, truncated; none when the time lies before the epoch.
  std::optional<std::uint64_t> mtime_seconds;
  bool regular = false;
};

// The fields above out of metadata already read.
FileStat file_stat_of(const struct stat& info);

// None when the metadata cannot be read (absent, unreadable, a broken link), and for a path holding
// a NUL, which names no file.
std::optional<FileStat> stat_file(const std::filesystem::path& path);

// Whether the metadata can be read (never for a path holding a NUL).
bool exists_readable(const std::filesystem::path& path);

}  // namespace orvex::verify
