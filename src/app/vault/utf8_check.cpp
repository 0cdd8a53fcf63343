/*
 * Walks the text one scalar at a time and stops at the first fault, giving its byte offset.
 */
#include "app/vault/utf8_check.hpp"

#include <fmt/format.h>

#include "base/text/utf8.hpp"

namespace orvex::vault {

std::optional<std::string> utf8_error(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto scalar = orvex::text::decode_utf8_scalar(text, i);
    if (scalar) {
      i += scalar->length;
    } else if (scalar.error().incomplete) {
      // For "abc" followed by the bytes E2 82, the text ends inside the sequence that starts at
      // index 3.
      return fmt::format("incomplete utf-8 byte sequence from index {}", i);
    } else {
      return fmt::format("invalid utf-8 sequence of {} bytes from index {}", scalar.error().length, i);
    }
  }
  return std::nullopt;
}

}  // namespace orvex::vault
