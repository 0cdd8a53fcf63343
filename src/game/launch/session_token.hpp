// The launcher session token: its shape, and its hand-over to the game through ORVEX_LAUNCHER_SESSION.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/launch/launch_error.hpp"

namespace orvex::launch {

inline constexpr const char* kSessionEnvName = "ORVEX_LAUNCHER_SESSION";

std::expected<void, std::string> validate_session_token(std::string_view token);

// `environment` is the game's, as "NAME=value" entries. ORVEX_LAUNCHER_SESSION is always removed
// first; a token is checked, set, and its buffer wiped over its whole capacity.
std::expected<void, LaunchError> apply_session_token_env(std::vector<std::string>& environment,
                                                         std::optional<std::string> token);

}  // namespace orvex::launch
