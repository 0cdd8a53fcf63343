// The in-memory record every presence change updates; workers act on its newest generation only.
#pragma once

#include <cstdint>

#include "game/discord_presence/presence_phase.hpp"

namespace orvex::discord_presence {

struct PresenceState {
  PresencePhase phase = Preparing{};
  // Bumped by every change; 0 never names a change, so a worker given 0 does nothing.
  std::uint64_t generation = 0;
  // The player's switch: nothing is shown until the page turns it on.
  bool enabled = false;
};

}  // namespace orvex::discord_presence
