// Trimming by the Unicode White_Space property: which code points go, and that bytes which are no
// well-formed UTF-8 never count as white space, whatever code point a lenient decoder would see.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/text/unicode_trim.hpp"

namespace {

namespace text = orvex::text;

// C0 A0 is the trap here: its payload bits give 0x20, a space, but the form is overlong and so
// malformed. Trimming has to stop at such bytes from either end, which is why " \xC0\xA0 " loses
// only its outer spaces and the spaces inside "\x80 a \x80" stay.
TEST(UnicodeTrim, OnlyWellFormedWhiteSpaceAtTheEndsGoes) {
  struct Case {
    // Names the row in a failure message, as many of the texts hold bytes that do not print.
    const char* label;
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"ASCII white space only", " \t\n\v\f\r", ""},
      {"inner white space stays", " a b ", "a b"},
      {"no-break and ideographic space", "\xC2\xA0" "a" "\xE3\x80\x80", "a"},
      {"next line and line separator", "\xC2\x85" "a" "\xE2\x80\xA8", "a"},
      {"zero width space is no white space", "\xE2\x80\x8B" "a" "\xE2\x80\x8B", "\xE2\x80\x8B" "a" "\xE2\x80\x8B"},
      {"overlong space in front", "\xC0\xA0" "a", "\xC0\xA0" "a"},
      {"overlong space behind", "a" "\xC0\xA0", "a" "\xC0\xA0"},
      {"overlong space between real ones", " \xC0\xA0 ", "\xC0\xA0"},
      {"three-byte overlong space", "\xE0\x80\xA0" "a" "\xE0\x80\xA0", "\xE0\x80\xA0" "a" "\xE0\x80\xA0"},
      {"four-byte overlong space", "\xF0\x80\x80\xA0" "a" "\xF0\x80\x80\xA0",
       "\xF0\x80\x80\xA0" "a" "\xF0\x80\x80\xA0"},
      {"ideographic space cut short", "\xE3\x80" "a" "\xE3\x80", "\xE3\x80" "a" "\xE3\x80"},
      {"stray continuation bytes", "\x80 a \x80", "\x80 a \x80"},
      {"only malformed bytes", "\xC0\xA0", "\xC0\xA0"},
  };
  for (const Case& c : cases) EXPECT_EQ(text::trim_unicode_whitespace(c.text), c.trimmed) << c.label;
}

// Takes code points, with no UTF-8 involved. The run from 0x2000 to 0x200A is tested at both ends
// and at its outer neighbours 0x1FFF and 0x200B. 0x180E, 0x200B and 0xFEFF look like spacing
// characters but do not have the property.
TEST(UnicodeTrim, WhiteSpaceProperty) {
  const std::vector<char32_t> white = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20,   0x85,   0xA0,   0x1680,
                                       0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  const std::vector<char32_t> other = {0x00, 0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x9F, 0xA1,
                                       0x180E, 0x1FFF, 0x200B, 0x2027, 0x202A, 0x2060, 0xFEFF, 0x3001};
  // The cast makes the code point print as a number, in hex, since a narrow stream does not take a
  // char32_t.
  for (const char32_t c : white) EXPECT_TRUE(text::is_unicode_whitespace(c)) << std::hex << std::uint32_t{c};
  for (const char32_t c : other) EXPECT_FALSE(text::is_unicode_whitespace(c)) << std::hex << std::uint32_t{c};
}

}  // namespace
