#include "game/launch/running_game.hpp"

namespace orvex::launch {

// Not built yet: answered as the dispatcher answers an unknown command.
std::expected<bool, std::string> is_minecraft_running(const LaunchServices&) {
  return std::unexpected(std::string("command is_minecraft_running not found"));
}

std::expected<bool, std::string> stop_minecraft(const LaunchServices&) {
  return std::unexpected(std::string("command stop_minecraft not found"));
}

}  // namespace orvex::launch
