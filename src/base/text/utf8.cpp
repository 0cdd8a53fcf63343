/*
 * Decodes one scalar at a time from its lead byte, and validates whole texts by repeating that
 * step. A refusal tells how many bytes to skip, so callers can resume after it.
 */
#include "base/text/utf8.hpp"

#include <cstdint>

namespace orvex::text {

std::expected<Utf8Scalar, Utf8Fault> decode_utf8_scalar(std::string_view bytes, std::size_t pos) {
  const auto b0 = static_cast<std::uint8_t>(bytes[pos]);
  if (b0 < 0x80) return Utf8Scalar{b0, 1};
  // The width, the lead's payload and the range of the second byte; the ranges keep out overlong
  // forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
  std::size_t width = 0;
  char32_t cp = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    width = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    width = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    width = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 to FF can begin no sequence.
    return std::unexpected(Utf8Fault{1, false});
  }
  for (std::size_t k = 1; k < width; ++k) {
    if (pos + k >= bytes.size()) return std::unexpected(Utf8Fault{k, true});
    const auto b = static_cast<std::uint8_t>(bytes[pos + k]);
    // Only the second byte has a narrowed range: ED A0 fails at k = 1, so the fault covers ED
    // alone.
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return std::unexpected(Utf8Fault{k, false});
    // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  return Utf8Scalar{cp, width};
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto scalar = decode_utf8_scalar(bytes, i);
    if (!scalar) return false;
    i += scalar->length;
  }
  return true;
}

}  // namespace orvex::text
