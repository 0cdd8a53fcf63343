// The Discord activity object shown for each phase.
#pragma once

#include <optional>

#include "game/discord_presence/presence_phase.hpp"
#include "base/json/value.hpp"

namespace orvex::discord_presence {

// The activity members of the local RPC protocol for `phase`; nothing for Cleared.
std::optional<json::Value> build_presence_activity(const PresencePhase& phase);

}  // namespace orvex::discord_presence
