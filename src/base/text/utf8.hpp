// The one UTF-8 decoder: every reader of UTF-8 text (the JSON reader, path text, the vault's check,
// the white-space rules) decodes with it, so they all agree on what is well-formed.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

namespace orvex::text {

// One Unicode scalar value and the bytes it took.
struct Utf8Scalar {
  char32_t code_point = 0;
  std::size_t length = 0;  // 1 to 4
};

// Why the bytes at a position start no well-formed sequence.
struct Utf8Fault {
  // The maximal subpart: the bytes that still began a well-formed sequence before it went wrong
  // (at least 1). A lossy decoding replaces exactly these with one U+FFFD.
  std::size_t length = 1;
  // The text ended inside the sequence (every byte up to the end was right so far).
  bool incomplete = false;
};

// The scalar value at `pos` (< bytes.size()). Strict: no overlong forms, no surrogates, nothing
// above U+10FFFF — the well-formed sequences of the Unicode standard's table 3-7 and nothing else.
std::expected<Utf8Scalar, Utf8Fault> decode_utf8_scalar(std::string_view bytes, std::size_t pos);

bool is_valid_utf8(std::string_view bytes);

}  // namespace orvex::text
