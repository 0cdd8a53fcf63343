// The host libcurl will connect to for a URL, so that the host the allow-lists checked is the one
// reached. libcurl reads URLs by RFC 3986, not as a browser does: for "https://a.test\@b.test/" the
// allow-lists see host a.test while libcurl would connect to b.test. The HTTP client refuses a URL
// unless both agree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvex::trust {

// The host as libcurl parses `url` for a transfer (IDN hosts in their ASCII form, IPv6 in
// brackets, ASCII lower case); none when libcurl refuses the URL.
std::optional<std::string> curl_host_of(std::string_view url);

// True when libcurl would connect to `expected_host` (ASCII case ignored) for `url`.
bool curl_host_matches(std::string_view url, std::string_view expected_host);

// True when `url` holds user information as the URL standard reads it, or as libcurl does (a user,
// a password or login options): libcurl would send it to the host as credentials.
bool carries_user_info(std::string_view url);

}  // namespace orvex::trust
