// Hexadecimal: two digits per byte, high nibble first. Either case is read, lower case is written.
//   "Odd number of digits"
//   "Invalid character 'g' at position 4"   (a byte that is no printable ASCII shows as 0xNN)
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::codec {

std::string encode_hex(std::span<const std::uint8_t> bytes);
std::string encode_hex(std::string_view bytes);

std::expected<std::vector<std::uint8_t>, std::string> decode_hex(std::string_view text);

}  // namespace orvex::codec
