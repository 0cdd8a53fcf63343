/*
 * Strips Unicode white space from a signature's text and hands the rest to the base64 decoder. The
 * text is walked one UTF-8 sequence at a time, so a space of several bytes goes as a whole. Bytes
 * that form no sequence stay in and reach the decoder.
 */
#include "trust/signature_text.hpp"

#include <cstdint>

#include "text/unicode_trim.hpp"

namespace orvex::trust {
namespace {

// Length of the well-formed UTF-8 sequence at `pos` and its code point; 0 when malformed.
std::size_t utf8_at(std::string_view s, std::size_t pos, char32_t& cp) {
  const auto b0 = static_cast<std::uint8_t>(s[pos]);
  const std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || pos + len > s.size()) return 0;
  char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<std::uint8_t>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C2 A0 gives (0x02 << 6) | 0x20 = 0xA0, the no-break
    // space.
    c = (c << 6) | (b & 0x3F);
  }
  cp = c;
  return len;
}

}  // namespace

std::string remove_unicode_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    const std::size_t len = utf8_at(text, i, cp);
    if (len == 0) {
      // Not UTF-8: kept, for the decoder to refuse.
      out += text[i++];
      // Only one byte was passed over, so a sequence starting at the next byte is still
      // recognised.
      continue;
    }
    if (!text::is_unicode_whitespace(cp)) out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

std::expected<codec::Bytes, std::string> decode_signature_text(std::string_view text) {
  return codec::decode_base64(remove_unicode_whitespace(text));
}

}  // namespace orvex::trust
