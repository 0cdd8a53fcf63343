/*
 * Turns bytes into hex text and back through a digit table and a per-character lookup; decoding
 * stops at the first bad character and returns its position instead of partial bytes.
 */
#include "base/codec/hex.hpp"

#include <fmt/format.h>

#include "base/text/ascii.hpp"

namespace orvex::codec {
namespace {

std::string invalid_character(unsigned char c, std::size_t position) {
  // The cast to char makes fmt print the character itself rather than its number. Space counts as
  // printable; 0x7F does not, and shows as 0x7f.
  if (c >= 0x20 && c < 0x7F) return fmt::format("Invalid character '{}' at position {}", static_cast<char>(c), position);
  return fmt::format("Invalid character 0x{:02x} at position {}", c, position);
}

}  // namespace

std::string encode_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

std::string encode_hex(std::string_view bytes) {
  return encode_hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<std::vector<std::uint8_t>, std::string> decode_hex(std::string_view text) {
  // Checked before any character, so text[i + 1] below stays in range and "zzz" reports its
  // length, not its letters.
  if (text.size() % 2 != 0) return std::unexpected(std::string("Odd number of digits"));
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto hi_c = static_cast<unsigned char>(text[i]);
    const auto lo_c = static_cast<unsigned char>(text[i + 1]);
    const int hi = text::hex_value(static_cast<char>(hi_c));
    // The high digit is checked first, so "zz" names position 0 and "4g" position 1. A negative
    // value must not reach the shift below.
    if (hi < 0) return std::unexpected(invalid_character(hi_c, i));
    const int lo = text::hex_value(static_cast<char>(lo_c));
    if (lo < 0) return std::unexpected(invalid_character(lo_c, i + 1));
    out.push_back(static_cast<std::uint8_t>((hi << 4) | lo));
  }
  return out;
}

}  // namespace orvex::codec
