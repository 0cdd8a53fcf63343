// Which URLs the launcher may fetch: HTTPS only, and only from hosts it trusts. A list entry is one
// exact host name; it admits none of its sub-domains.
//
// These look at the URL as a web browser reads it. The HTTP client must still make sure libcurl
// connects to that same host (see curl_host_match.hpp).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvex::trust {

// True when `url` is an absolute https URL whose host, as serialised, equals one entry of `hosts`
// (ASCII case ignored). Port, user information, path, query and fragment play no part.
bool is_allowed_https_url(std::string_view url, std::span<const std::string_view> hosts);

// The host `is_allowed_https_url` accepted (lower-case serialisation), or none when it refuses.
// The HTTP client compares it with the host libcurl will connect to.
std::optional<std::string> allowed_https_host(std::string_view url, std::span<const std::string_view> hosts);

// Against the launcher's own hosts (content delivery, backend, main and short web domains).
bool is_trusted_launcher_url(std::string_view url);

// Against the launcher's hosts, then the Forge Maven host, then the game vendor's hosts.
bool is_trusted_game_download_url(std::string_view url);

}  // namespace orvex::trust
