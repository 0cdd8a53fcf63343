// The host of a URL, read and serialised as web browsers do (WHATWG URL host parsing).
//
// Special schemes (http, https, ws, wss, ftp, file) get a domain: percent-decoded, mapped to ASCII
// by IDNA (UTS #46, non-transitional), checked for forbidden code points, and read as an IPv4
// address when it ends in a number. Other schemes get an opaque host. Both take bracketed IPv6.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace orvex::trust {

// The serialised host: "example.com", "xn--caf-dma.example", "127.0.0.1", "[::1]", or for an
// opaque host its percent-encoded text. An invalid host fails with the URL standard's name for the
// failure: "domain-to-ASCII", "domain-invalid-code-point", "host-invalid-code-point", "IPv6-unclosed",
// an IPv4 or IPv6 name (ip_address.hpp), or "host-missing" for an empty special host.
std::expected<std::string, std::string> parse_host(std::string_view input, bool special);

}  // namespace orvex::trust
