// `minecraft-session.json`: the game process the launcher started and still counts as running.
// Written pretty while the game runs.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error/context_error.hpp"
#include "base/platform/clock.hpp"
#include "base/platform/dirs.hpp"
#include "base/records/record.hpp"
#include "base/records/rfc3339.hpp"

namespace orvex::records {

struct MinecraftSessionLock {
  std::uint32_t pid = 0;
  std::string logPath;
  UtcTime startedAt;  // Z form; any offset read is turned into UTC
};
ORVEX_RECORD(MinecraftSessionLock, "MinecraftSessionLock",
             field("pid", &MinecraftSessionLock::pid, required),
             field("logPath", &MinecraftSessionLock::logPath, required),
             field("startedAt", &MinecraftSessionLock::startedAt, required))

}  // namespace orvex::records

// Reading and clearing the lock, so that a launcher started while that game still runs neither
// synchronises under it nor starts another.
namespace orvex::launch {

inline constexpr const char* kSessionLockFileName = "minecraft-session.json";

// A failure of the lock file is an error::ContextError: its outermost text ("read <path>",
// "parse <path>", "remove <path>") is what is shown; the cause is kept under it.
std::expected<std::filesystem::path, error::ContextError> session_lock_path(const platform::DataDir& data_dir);

// Nothing recorded when the file's metadata cannot be read (normally: there is none).
std::expected<std::optional<records::MinecraftSessionLock>, error::ContextError> read_session_lock(
    const platform::DataDir& data_dir);

// Records the game: pretty JSON (no line end after it) written by the atomic writer through the
// fixed temporary "minecraft-session.json.tmp" (a leftover there is replaced), `startedAt` being
// `clock`'s now. The errors read "mkdir <folder>", "write <temporary>" and
// "rename <temporary> -> <lock>"; the temporary is removed on every failure.
std::expected<void, error::ContextError> write_session_lock(const platform::DataDir& data_dir, std::uint32_t pid,
                                                            const std::string& log_path,
                                                            const platform::Clock& clock);

// Removes the lock unless it names another live game.
std::expected<void, error::ContextError> release_session_lock(const platform::DataDir& data_dir, std::uint32_t own_pid);

// True when the lock names a live process that can be the recorded game. A dead process, or a live
// one that started after the lock was written (its id was reused after a crash and a reboot), makes
// the lock stale: it is removed and the answer is false.
std::expected<bool, error::ContextError> check_session_lock(const platform::DataDir& data_dir);

// Whether a process with that id exists; ids above 2^31 - 1 never do.
bool is_process_alive(std::uint32_t pid);

}  // namespace orvex::launch
