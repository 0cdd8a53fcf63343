#include "net/trust/signature_text.hpp"

#include <cstdint>

#include "base/text/unicode_trim.hpp"
#include "base/text/utf8.hpp"

namespace orvex::trust {

std::string remove_unicode_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto scalar = text::decode_utf8_scalar(text, i);
    if (!scalar) {
      // Not UTF-8, so no white space: kept, for the base64 decoder to refuse.
      out += text[i++];
      continue;
    }
    if (!text::is_unicode_whitespace(scalar->code_point)) out.append(text.substr(i, scalar->length));
    i += scalar->length;
  }
  return out;
}

std::expected<codec::Bytes, std::string> decode_signature_text(std::string_view text) {
  return codec::decode_base64(remove_unicode_whitespace(text));
}

}  // namespace orvex::trust
