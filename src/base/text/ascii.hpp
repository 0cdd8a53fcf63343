// ASCII text rules that ignore the locale: digits, case folding of A-Z only, hexadecimal digits and the
// URL standard's percent-decoding. Bytes outside ASCII pass through untouched.
#pragma once

#include <string>
#include <string_view>

namespace orvex::text {

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// No byte at or above 0x80.
constexpr bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text);

// Equal once A-Z are folded to a-z.
bool equals_ascii_ignore_case(std::string_view a, std::string_view b);

// 0 to 15 for "0"-"9", "a"-"f" and "A"-"F"; -1 for anything else.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every "%XX" (two hexadecimal digits) becomes its byte; a "%" without two digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace orvex::text
