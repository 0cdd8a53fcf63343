// Base64 (RFC 4648): the standard alphabet for signatures and sealed tokens, the URL-safe one for
// web tokens.
//
// Decoding is strict: every character must belong to the alphabet, padding follows the given rule,
// and the unused low bits of the last data character must be zero, so that one byte string has
// exactly one accepted text. Error texts name what is wrong and where (byte offset in the text):
//   "Invalid symbol 45, offset 3."   a byte outside the alphabet (its value in decimal), or "=" too early
//   "Invalid input length."          a length no base64 text can have
//   "Invalid last symbol 66, offset 2."   stray bits in the last data character
//   "Invalid padding."               padding missing, forbidden, or of the wrong length
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::codec {

enum class Base64Padding {
  required,   // "=" up to a multiple of four characters
  forbidden,  // no "=" at all
  optional,   // either, but when present it must be complete
};

using Bytes = std::vector<std::uint8_t>;

// Standard alphabet ("+", "/"), padded.
std::string encode_base64(std::span<const std::uint8_t> bytes);
std::string encode_base64(std::string_view bytes);

// URL-safe alphabet ("-", "_"), padded or not.
std::string encode_base64url(std::span<const std::uint8_t> bytes, bool padded);

// Standard alphabet, "=" padding required.
std::expected<Bytes, std::string> decode_base64(std::string_view text);

// URL-safe alphabet only, padding by `padding`.
std::expected<Bytes, std::string> decode_base64url(std::string_view text, Base64Padding padding);

// A web-token segment: "-" and "_" read as "+" and "/", "=" appended up to a multiple of four,
// then decoded as standard base64. Standard-alphabet and already padded segments are accepted too.
std::expected<Bytes, std::string> decode_base64_token_segment(std::string_view text);

}  // namespace orvex::codec
