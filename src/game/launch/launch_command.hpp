// launch_minecraft: the gatekeeper in front of the orchestration (sync lock, offline accounts, the
// launch gate, the signed manifest, the page's paths, the backend's authorisation).
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "game/launch/launch_context.hpp"
#include "game/launch/launch_records.hpp"
#include "net/http/http_response.hpp"

namespace orvex::launch {

std::expected<records::LaunchResult, std::string> run_launch_minecraft(const LaunchServices& services,
                                                                       const records::LaunchRequest& request);

// The backend's Date against our clock; a reply without one, or with one we cannot read as text,
// passes.
std::expected<void, std::string> check_backend_clock_skew(const http::HttpResponseHead& head,
                                                          const platform::Clock& clock);

// The account's access token, or the refusal of a Microsoft account without one.
std::expected<std::string, std::string> require_microsoft_access_token(const std::optional<std::string>& token);
// The token the backend answered, or the refusal of an answer without one.
std::expected<std::string, std::string> launcher_token_missing_error(const std::optional<std::string>& token);

// A path from the page kept inside the launcher's folders when it is there, else as given.
std::optional<std::string> confine_optional_path(const paths::AllowedRoots& roots,
                                                 const std::optional<std::string>& path);

}  // namespace orvex::launch
