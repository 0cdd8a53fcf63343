// Where an update may come from and what its file is called: HTTPS on the launcher's own hosts,
// every redirect hop included, and a file name that cannot leave the update folder.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "net/http/http_error.hpp"
#include "net/http/redirect_policy.hpp"

namespace orvex::update {

inline constexpr std::string_view kFallbackUpdateFileName = "orvex-update.bin";

// The launcher's allow-list of four hosts.
bool is_trusted_update_host(std::string_view url);

// Up to 5 redirects, each to a trusted host, with no user information: the update check's and the
// download's.
http::RedirectPolicy update_redirect_policy();

// The client's transport error in the update's words: its two redirect refusals have texts of
// their own, everything else is the client's text.
std::string update_transport_text(const http::HttpError& error);

// A well-formed https URL on a trusted host, else the French refusal.
std::expected<void, std::string> check_update_url(std::string_view url);

// "+" is a space, "%XX" the character of code point 0xXX (one per escape: bytes are not put back
// together into UTF-8 sequences), anything unreadable kept as it is.
std::string percent_decode(std::string_view text);

// The last path segment of a decoded text, trimmed; the fixed fallback name when it is empty, a
// dot name, or holds a separator, ":", or a control character.
std::string update_file_name(std::string_view decoded);

// The download's file name from its URL: the text before any "?" or "#" (a query or fragment is
// no part of the name), after its last "/", decoded, then `update_file_name`.
std::string download_file_name(std::string_view url);

}  // namespace orvex::update
