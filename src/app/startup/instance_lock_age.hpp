// The age rules of the instance lock: when a lock file still counts as recent, and when a leftover
// temporary file may go.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace orvex::startup {

inline constexpr std::chrono::seconds kLockMaxAge{172'800};  // 48 hours

// Modified in the future or at most 48 hours (included) before `now`; false when the file's
// metadata cannot be read.
bool is_lock_fresh(const std::filesystem::path& lock, std::chrono::system_clock::time_point now);

// Whether a folder entry is a temporary of the lock: the lock's name, ".tmp-", then anything.
bool is_lock_temporary_name(std::string_view entry, std::string_view lock_name);

// Deletes every temporary of the lock in `dir` last modified more than 48 hours before `now`.
// The entry's kind is not looked at; every failure (listing, deleting) is ignored.
void remove_old_lock_temporaries(const std::filesystem::path& dir, std::string_view lock_name,
                                 std::chrono::system_clock::time_point now);

}  // namespace orvex::startup
