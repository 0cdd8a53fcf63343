// IP address literals in URL hosts, read and written the way web browsers do.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvex::trust {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Whether the last dot-separated label (a single empty last label set aside) is a number, which
// makes the whole host an IPv4 address or nothing: "1.2.3.4", "foo.0x10", "example.09".
bool ends_in_a_number(std::string_view host);

// Up to four parts, each decimal, octal (leading 0) or hexadecimal (0x); the last part fills the
// remaining bytes: "127.1", "0x7f.1", "2130706433". Anything else fails with the URL standard's
// name for the failure ("IPv4-non-numeric-part", ...).
std::expected<std::uint32_t, std::string> parse_ipv4(std::string_view text);
std::string serialize_ipv4(std::uint32_t address);

// The text between the brackets: "::1", "2001:db8::8a2e:370:7334", "::ffff:192.168.0.1". Fails
// with the URL standard's name for the failure ("IPv6-too-few-pieces", ...).
std::expected<Ipv6Address, std::string> parse_ipv6(std::string_view text);
// Lower-case hex, leading zeros dropped, the first longest run of two or more zero pieces as "::";
// without brackets.
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace orvex::trust
