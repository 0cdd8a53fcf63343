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
  bool user_info = false;             // an "@" in the authority: user information before it, empty or not
};

std::expected<ParsedUrl, std::string> parse_url(std::string_view input);

// An origin as the URL standard compares them. Only http, https, ws, wss and ftp URLs have one
// that can equal another; every other URL's origin is opaque, and `url_origin` gives none.
struct UrlOrigin {
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;  // none for the scheme's default
  bool operator==(const UrlOrigin&) const = default;
};

//   url_origin("HTTPS://User@CDN.Test:443/a") == url_origin("https://cdn.test/b")
std::optional<UrlOrigin> url_origin(std::string_view url);

// The origin as written, for putting a "/..." path under it: the text up to the end of the
// authority the parser found, case, user information and port kept as given
// ("https://CDN.test:8443/p/" -> "https://CDN.test:8443"). A text without a parsed authority
// (no scheme, or a host the parser refuses) is given back without its trailing "/".
std::string origin_text(std::string_view url);

}  // namespace orvex::trust
