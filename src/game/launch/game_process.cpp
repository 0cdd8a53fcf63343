#include "game/launch/game_process.hpp"

namespace orvex::launch {

// Not built yet.
std::expected<GameStarted, LaunchError> start_game_process(const LaunchServices&, LaunchContext&, GameProcessInput) {
  return std::unexpected(LaunchError::message("command launch_minecraft not found"));
}

}  // namespace orvex::launch
