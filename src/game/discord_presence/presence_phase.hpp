// What the Discord activity shows: preparing, launching, playing since a given time, or nothing.
#pragma once

#include <cstdint>
#include <variant>

namespace orvex::discord_presence {

struct Preparing {
  friend bool operator==(const Preparing&, const Preparing&) = default;
};
struct Launching {
  friend bool operator==(const Launching&, const Launching&) = default;
};
struct InGame {
  std::int64_t started_at_ms = 0;  // milliseconds since the Unix epoch
  friend bool operator==(const InGame&, const InGame&) = default;
};
// Nothing is shown: the activity is cleared and the connection closed.
struct Cleared {
  friend bool operator==(const Cleared&, const Cleared&) = default;
};

using PresencePhase = std::variant<Preparing, Launching, InGame, Cleared>;

}  // namespace orvex::discord_presence
