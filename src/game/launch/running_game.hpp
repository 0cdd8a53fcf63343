// The game the launcher started, as memory and the session lock know it: the is_minecraft_running
// and stop_minecraft commands. The lock file itself is minecraft_session_lock.hpp's.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "base/error/context_error.hpp"
#include "game/launch/launch_context.hpp"
#include "game/launch/minecraft_session_lock.hpp"

namespace orvex::launch {

// Whether the game recorded in memory is alive; false when none is, or the record is unreadable.
bool is_tracked_game_alive(const LaunchServices& services);

// The game in memory alive, else a live game in the session lock. Changes nothing in memory.
std::expected<bool, std::string> is_minecraft_running(const LaunchServices& services);

// Kills the game in memory, with its whole process group (a wrapper and the JVM under it): true
// when it was killed. A game already gone is cleared from memory and the lock, and answers false.
std::expected<bool, std::string> stop_minecraft(const LaunchServices& services);

}  // namespace orvex::launch
