// ASCII text rules that ignore the locale: letters, digits and blanks, case folding of A-Z only,
// trimming, hexadecimal digits and the URL standard's percent-decoding. Bytes outside ASCII pass
// through untouched and are never a letter, a digit or a blank.
#pragma once

#include <string>
#include <string_view>

namespace orvex::text {

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_octal_digit(char c) { return c >= '0' && c <= '7'; }
constexpr bool is_ascii_alnum(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }

// The blank sets our texts are read with; each reader names the one its format defines.
enum class AsciiBlanks {
  space_tab,  // " \t": the blanks inside one line (HTTP's optional white space, a header's fields)
  line_ends,  // " \t\r\n": those and the line ends (JSON's white space)
  c_isspace,  // " \t\n\v\f\r": C's isspace in the "C" locale
};

constexpr bool is_ascii_blank(char c, AsciiBlanks set = AsciiBlanks::space_tab) {
  switch (set) {
    case AsciiBlanks::space_tab: return c == ' ' || c == '\t';
    case AsciiBlanks::line_ends: return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    case AsciiBlanks::c_isspace: return c == ' ' || (c >= '\t' && c <= '\r');
  }
  return false;
}

// Without the blanks of `set` at both ends; the result views the input.
constexpr std::string_view trim_ascii(std::string_view text, AsciiBlanks set = AsciiBlanks::space_tab) {
  while (!text.empty() && is_ascii_blank(text.front(), set)) text.remove_prefix(1);
  while (!text.empty() && is_ascii_blank(text.back(), set)) text.remove_suffix(1);
  return text;
}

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
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every "%XX" (two hexadecimal digits) becomes its byte; a "%" without two digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace orvex::text
