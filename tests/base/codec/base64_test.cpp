/*
 * Table-driven and round-trip tests that pin down both base64 alphabets, the padding rules and the
 * exact error texts of the decoders. One test checks known encodings in both directions, and
 * another sends each table row through a single dispatcher to the decoder it names, expecting
 * either clear bytes or a precise message. The last test encodes generated input of growing
 * length, reads it back through the decoders, then spoils one character to show that a changed
 * encoding does not yield the same bytes.
 */
#include "base/codec/base64.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace orvex::codec {
namespace {

// Lets the tables hold text while comparisons are made on bytes. A view built from a plain literal
// ends at its first NUL, so a row containing one would need an explicit length.
Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(Base64, EncodesRfc4648Vectors) {
  struct Case {
    std::string_view clear, standard, url_unpadded;
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xfb\xff", "+/8=", "-_8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standard);
    EXPECT_EQ(encode_base64(c.clear), c.standard);
    EXPECT_EQ(encode_base64url(bytes_of(c.clear), false), c.url_unpadded);
    EXPECT_EQ(decode_base64(c.standard), bytes_of(c.clear));
  }
  // The bytes fb ff split into the six-bit values 62, 63 and 60. The first two are where the
  // alphabets differ, giving "+/" in one and "-_" in the other, while 60 is "8" in both.
  EXPECT_EQ(encode_base64url(bytes_of("\xfb\xff"), true), "-_8=");
}

enum class Variant { standard, url_required, url_forbidden, url_optional, token_segment };

// Brings decoders with different signatures under one return type, so that a table row can choose
// one by value.
std::expected<Bytes, std::string> run(Variant v, std::string_view text) {
  switch (v) {
    case Variant::standard: return decode_base64(text);
    case Variant::url_required: return decode_base64url(text, Base64Padding::required);
    case Variant::url_forbidden: return decode_base64url(text, Base64Padding::forbidden);
    case Variant::url_optional: return decode_base64url(text, Base64Padding::optional);
    case Variant::token_segment: return decode_base64_token_segment(text);
  }
  // Reached only if v holds none of the enumerators, in which case it yields a success with no
  // bytes.
  return {};
}

TEST(Base64, DecodesStrictlyAndSaysWhatIsWrong) {
  struct Case {
    Variant variant;
    std::string_view text;
    bool decodes;
    std::string_view result;  // the clear bytes, or the error text
  };
  // A final group of two characters carries twelve bits for one byte, so its last four must be
  // zero: "g" is 32 and passes, "h" is 33 and leaves a stray bit. With three characters the last
  // two bits must be zero, so "E" (4) passes and "F" (5) does not. A single leftover character
  // holds only six bits, too few for a byte, hence the length error.
  const std::vector<Case> cases = {
      {Variant::standard, "Zm9vYg==", true, "foob"},
      {Variant::standard, "Zm9vYg", false, "Invalid padding."},
      {Variant::standard, "Zm9vYg=", false, "Invalid padding."},
      {Variant::standard, "Zm9v====", false, "Invalid padding."},
      {Variant::standard, "Zm9vY===", false, "Invalid input length."},
      {Variant::standard, "Z", false, "Invalid input length."},
      {Variant::standard, "Zm9vYh==", false, "Invalid last symbol 104, offset 5."},
      {Variant::standard, "Zm9vYmF=", false, "Invalid last symbol 70, offset 6."},
      {Variant::standard, "Zm9v-_8=", false, "Invalid symbol 45, offset 4."},
      {Variant::standard, "Zm 9v", false, "Invalid symbol 32, offset 2."},
      {Variant::standard, "Zm9=Yg==", false, "Invalid symbol 61, offset 3."},
      {Variant::standard, "Zg==Zg==", false, "Invalid symbol 61, offset 2."},
      {Variant::standard, "", true, ""},
      {Variant::url_required, "-_8=", true, "\xfb\xff"},
      {Variant::url_required, "+/8=", false, "Invalid symbol 43, offset 0."},
      {Variant::url_required, "-_8", false, "Invalid padding."},
      {Variant::url_forbidden, "-_8", true, "\xfb\xff"},
      {Variant::url_forbidden, "-_8=", false, "Invalid padding."},
      {Variant::url_optional, "-_8", true, "\xfb\xff"},
      {Variant::url_optional, "-_8=", true, "\xfb\xff"},
      {Variant::url_optional, "Zm9vYg=", false, "Invalid padding."},
      // Web-token segments: either alphabet, mixed even, padding added when missing.
      {Variant::token_segment, "eyJhIjoxfQ", true, "{\"a\":1}"},
      {Variant::token_segment, "-_8", true, "\xfb\xff"},
      {Variant::token_segment, "+/8=", true, "\xfb\xff"},
      {Variant::token_segment, "-/8", true, "\xfb\xff"},
      {Variant::token_segment, "QQ=", true, "A"},
      {Variant::token_segment, "", true, ""},
      {Variant::token_segment, "Zm9vY", false, "Invalid input length."},
      {Variant::token_segment, "Zm9vYh", false, "Invalid last symbol 104, offset 5."},
      {Variant::token_segment, "eyJh.IjoxfQ", false, "Invalid symbol 46, offset 4."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << static_cast<int>(c.variant) << " text '" << c.text << "'");
    const auto got = run(c.variant, c.text);
    if (c.decodes) {
      // Must stop the test here on failure, because dereferencing an expected that holds an error
      // is undefined. The streamed error() is evaluated only when the assertion fails.
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, bytes_of(c.result));
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.result);
    }
  }
}

TEST(Base64, EveryEncodingReadsBackAndOnlyThatOne) {
  // The fixed seed makes the generated bytes the same on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  // Lengths 0 to 69 cover the empty input and all three remainders modulo 3, which decide how much
  // padding is written.
  for (std::size_t len = 0; len < 70; ++len) {
    Bytes clear(len);
    for (auto& b : clear) b = static_cast<std::uint8_t>(rng());
    const std::string standard = encode_base64(clear);
    EXPECT_EQ(decode_base64(standard), clear);
    EXPECT_EQ(decode_base64url(encode_base64url(clear, true), Base64Padding::required), clear);
    EXPECT_EQ(decode_base64url(encode_base64url(clear, false), Base64Padding::forbidden), clear);
    EXPECT_EQ(decode_base64_token_segment(encode_base64url(clear, false)), clear);
    // Any other last data character denotes the same bytes with stray bits, or other bytes.
    if (len % 3 != 0) {
      // The first "=" follows the last data character. The guard on the remainder matters: without
      // padding, find would return npos and the index would be out of range.
      const std::size_t last = standard.find('=') - 1;
      std::string altered = standard;
      // Flipping the lowest bit turns "g" into "f", but would turn "A" (65) into "@", which is
      // outside the alphabet, so "A" becomes "B" instead.
      altered[last] = altered[last] == 'A' ? 'B' : static_cast<char>(altered[last] ^ 1);
      const auto again = decode_base64(altered);
      EXPECT_TRUE(!again || *again != clear) << altered;
    }
  }
}

}  // namespace
}  // namespace orvex::codec
