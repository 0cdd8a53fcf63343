#include "net/trust/signature_text.hpp"

#include <cstdint>

#include "base/text/unicode_trim.hpp"

namespace orvex::trust {

std::string remove_unicode_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    const std::size_t len = text::decode_utf8_at(text, i, cp);
    if (len == 0) {
      // Not UTF-8: kept, for the decoder to refuse.
      out += text[i++];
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
