// The part of the WHATWG URL parser that decides where a URL leads: scheme, host and port of an
// absolute URL (no base). Path, query and fragment are passed over; they never make a URL invalid.
//
//   parse_url("HTTPS://User:pw@CDN.Example.com:443/x")  -> {"https", "cdn.example.com", none}
//   parse_url("https:example.com")                       -> {"https", "example.com", none}
//   parse_url("/relative")                               -> "missing-scheme-non-relative-URL"
//
// A text that is no URL fails with the URL standard's name for the failure, which callers quote.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvex::trust {

struct ParsedUrl {
  std::string scheme;               // lower case, without ":"
  std::optional<std::string> host;  // serialised (see parse_host); none for a URL without host
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
};

std::expected<ParsedUrl, std::string> parse_url(std::string_view input);

}  // namespace orvex::trust
