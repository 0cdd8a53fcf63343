#include "game/launch/running_game.hpp"

#include "game/launch/minecraft_session_lock.hpp"

namespace orvex::launch {

// Not built yet: answered as the dispatcher answers an unknown command.
std::expected<bool, std::string> is_minecraft_running(const LaunchServices&) {
  return std::unexpected(std::string("command is_minecraft_running not found"));
}

std::expected<bool, std::string> stop_minecraft(const LaunchServices&) {
  return std::unexpected(std::string("command stop_minecraft not found"));
}

}  // namespace orvex::launch

namespace orvex::launch {

// Until the game process start lands: the game recorded in memory, when its process still lives.
bool is_tracked_game_alive(const LaunchServices& services) {
  if (!services.running_pid) return false;
  std::optional<std::uint32_t> pid;
  {
    auto guard = services.running_pid->lock();
    if (!guard) return false;
    pid = guard->get();
  }
  return pid && is_process_alive(*pid);
}

}  // namespace orvex::launch
