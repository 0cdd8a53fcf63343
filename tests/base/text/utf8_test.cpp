// The UTF-8 decoder: each well-formed form at its boundaries, and for each malformed one the length
// of its maximal subpart and whether the text ran out inside it.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base/text/utf8.hpp"

namespace {

namespace text = orvex::text;

// The maximal subpart is the longest start that could still lead to a well-formed character, and
// at least one byte. After E0 the second byte must be A0 to BF, so E0 9F BF fails with length 1,
// while F0 9F 98 "x" is good for three bytes and fails with length 3.
TEST(Utf8Decoder, ScalarsAndFaults) {
  struct Case {
    const char* label;
    std::string bytes;
    // Stays 0 in the malformed rows, where it is never compared.
    char32_t code_point;  // when well-formed
    std::size_t length;   // of the scalar, or of the maximal subpart
    bool well_formed;
    // True only if the text ended while every byte so far was still acceptable. "\xE0\x80" is just
    // as short, but its second byte is already wrong, so more input could not complete it.
    bool incomplete = false;
  };
  const std::vector<Case> cases = {
      {"NUL", std::string(1, '\0'), 0x00, 1, true},
      {"last ASCII", "\x7F", 0x7F, 1, true},
      {"first of two bytes", "\xC2\x80", 0x80, 2, true},
      {"last of two bytes", "\xDF\xBF", 0x7FF, 2, true},
      {"first of three bytes", "\xE0\xA0\x80", 0x800, 3, true},
      {"below the surrogates", "\xED\x9F\xBF", 0xD7FF, 3, true},
      {"above the surrogates", "\xEE\x80\x80", 0xE000, 3, true},
      {"last of three bytes", "\xEF\xBF\xBF", 0xFFFF, 3, true},
      {"first of four bytes", "\xF0\x90\x80\x80", 0x10000, 4, true},
      {"emoji", "\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"last scalar", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"only the first scalar is read", "\xC3\xA9" "x", 0xE9, 2, true},
      {"continuation byte alone", "\x80", 0, 1, false},
      {"overlong two bytes, C0", "\xC0\xAF", 0, 1, false},
      {"overlong two bytes, C1", "\xC1\xBF", 0, 1, false},
      {"overlong three bytes", "\xE0\x9F\xBF", 0, 1, false},
      {"surrogate", "\xED\xA0\x80", 0, 1, false},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 1, false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 1, false},
      {"lead F5", "\xF5\x80\x80\x80", 0, 1, false},
      {"lead FF", "\xFF", 0, 1, false},
      {"second byte no continuation", "\xC3" "A", 0, 1, false},
      {"third byte no continuation", "\xE2\x82" "x", 0, 2, false},
      {"fourth byte no continuation", "\xF0\x9F\x98" "x", 0, 3, false},
      {"cut after the lead", "\xC3", 0, 1, false, true},
      {"cut after two of three", "\xE2\x82", 0, 2, false, true},
      {"cut after three of four", "\xF0\x9F\x98", 0, 3, false, true},
      {"cut, but wrong before the end", "\xE0\x80", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto decoded = text::decode_utf8_scalar(c.bytes, 0);
    // Has to stop the test on a mismatch, because the branches below read the value or the error
    // without asking again.
    ASSERT_EQ(decoded.has_value(), c.well_formed);
    if (c.well_formed) {
      EXPECT_EQ(decoded->code_point, c.code_point);
      EXPECT_EQ(decoded->length, c.length);
    } else {
      EXPECT_EQ(decoded.error().length, c.length);
      EXPECT_EQ(decoded.error().incomplete, c.incomplete);
    }
    // Cut to the reported length, a good row is exactly one character and has to be valid. A
    // malformed subpart is no valid text by itself either.
    EXPECT_EQ(text::is_valid_utf8(c.bytes.substr(0, c.length)), c.well_formed);
    // The same bytes behind others decode the same.
    const std::string behind = "ab" + c.bytes;
    // The second argument is the byte offset to start at. The length is counted from there, so the
    // two bytes in front must not show up in it.
    const auto later = text::decode_utf8_scalar(behind, 2);
    ASSERT_EQ(later.has_value(), c.well_formed);
    EXPECT_EQ(later ? later->length : later.error().length, c.length);
  }
}

// One bad sequence makes the whole text invalid, wherever it stands. The last row ends in a lone
// lead byte, which counts as malformed here even though the decoder would call it incomplete.
TEST(Utf8Decoder, WholeTexts) {
  EXPECT_TRUE(text::is_valid_utf8(""));
  EXPECT_TRUE(text::is_valid_utf8("plain ASCII"));
  EXPECT_TRUE(text::is_valid_utf8("\xC3\xA9t\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(text::is_valid_utf8("valid then \xC0\xA0"));
  EXPECT_FALSE(text::is_valid_utf8("\xC3\xA9\xC3"));
}

}  // namespace
