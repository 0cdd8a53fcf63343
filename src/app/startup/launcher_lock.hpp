// The owner of the machine-wide instance lock, as kept in `launcher-instance.lock`.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/records/record.hpp"

namespace orvex::records {

struct LauncherLock {
  std::uint32_t pid = 0;
  std::string exe;  // the holder's executable as text; empty when it could not be had
  std::uint64_t created_at = 0;  // seconds since 1970; written for information only
};
ORVEX_RECORD(LauncherLock, "LauncherLock",
             field("pid", &LauncherLock::pid, required),
             field("exe", &LauncherLock::exe, required),
             field("created_at", &LauncherLock::created_at, defaulted))

// The whole lock file's text; messages end with " at line {} column {}".
std::expected<LauncherLock, std::string> parse_launcher_lock(std::string_view text);
// The lock file's bytes: the compact form, then one line feed.
std::string serialize_launcher_lock(const LauncherLock& lock);

}  // namespace orvex::records
