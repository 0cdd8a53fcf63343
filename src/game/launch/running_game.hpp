// The game the launcher started, as memory and the session lock know it: writing the lock, and the
// is_minecraft_running and stop_minecraft commands.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "base/error/context_error.hpp"
#include "game/launch/launch_context.hpp"

namespace orvex::launch {

std::expected<void, error::ContextError> write_session_lock(const platform::DataDir& data_dir, std::uint32_t pid,
                                                            const std::string& log_path,
                                                            const platform::Clock& clock);

bool is_tracked_game_alive(const LaunchServices& services);

std::expected<bool, std::string> is_minecraft_running(const LaunchServices& services);
std::expected<bool, std::string> stop_minecraft(const LaunchServices& services);

}  // namespace orvex::launch
