#include "game/launch/launch_command.hpp"

namespace orvex::launch {

// Not built yet: answered as the dispatcher answers an unknown command.
std::expected<records::LaunchResult, std::string> run_launch_minecraft(const LaunchServices&,
                                                                       const records::LaunchRequest&) {
  return std::unexpected(std::string("command launch_minecraft not found"));
}

}  // namespace orvex::launch
