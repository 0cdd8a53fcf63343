#include "game/launch/orchestrate_launch.hpp"

namespace orvex::launch {

// Not built yet.
std::expected<GameStarted, LaunchError> orchestrate_launch(const LaunchServices&, LaunchContext) {
  return std::unexpected(LaunchError::message("command launch_minecraft not found"));
}

}  // namespace orvex::launch
