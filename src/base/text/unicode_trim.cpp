/*
 * Trims white space by decoding one code point at a time, forwards from the front and then
 * backwards from the end. The second pass stops at the first one's position, so a text of blanks
 * alone gives an empty view.
 */
#include "base/text/unicode_trim.hpp"

#include <cstddef>
#include <cstdint>

#include "base/text/utf8.hpp"

namespace orvex::text {

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {

// Start of the code point that ends right before `end`.
std::size_t previous_start(std::string_view s, std::size_t end) {
  // Steps back over continuation bytes, at most four bytes in all; `end` must be above 0.
  std::size_t pos = end - 1;
  while (pos > 0 && (static_cast<std::uint8_t>(s[pos]) & 0xC0) == 0x80 && end - pos < 4) --pos;
  return pos;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto scalar = decode_utf8_scalar(text, begin);
    if (!scalar || !is_unicode_whitespace(scalar->code_point)) break;
    begin += scalar->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const auto start = previous_start(text, end);
    const auto scalar = decode_utf8_scalar(text, start);
    // The scalar must end exactly at `end`: in a space followed by a stray 0x80, the space decodes
    // with length 1 and the trim stops.
    if (!scalar || start + scalar->length != end || !is_unicode_whitespace(scalar->code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace orvex::text
