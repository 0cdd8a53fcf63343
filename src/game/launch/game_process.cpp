#include "game/launch/game_process.hpp"

namespace orvex::launch {

// Not built yet.
std::expected<GameStarted, LaunchError> start_game_process(const LaunchServices&, LaunchContext&, GameProcessInput) {
  return std::unexpected(LaunchError::message("command launch_minecraft not found"));
}

}  // namespace orvex::launch

#include <system_error>

#include "base/platform/os_error.hpp"

namespace orvex::launch {

// Until the game process start lands.
std::expected<void, std::string> create_dir_recursive(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return std::unexpected(platform::os_error_text(ec));
  return {};
}

}  // namespace orvex::launch
