/*
 * Tests of the hex decoder's accepted input and error texts, and of the encoder's output. A table
 * drives the decoder through good and bad strings, and a run over all byte values ties the encoder
 * to the decoder.
 */
#include "base/codec/hex.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace orvex::codec {
namespace {

TEST(Hex, ReadsEitherCaseAndNamesTheFault) {
  struct Case {
    std::string_view text;
    // Empty for input that must be refused, in which case error is compared instead. An empty
    // vector is a success with no bytes.
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string_view error;
  };
  // Printable characters are quoted in the message and other bytes appear as hex. The row with a
  // NUL gives its length, since a view from the bare literal would stop at "00" and decode.
  const std::vector<Case> cases = {
      {"", std::vector<std::uint8_t>{}, ""},
      {"00ff7f", std::vector<std::uint8_t>{0x00, 0xff, 0x7f}, ""},
      {"ABcdEf", std::vector<std::uint8_t>{0xab, 0xcd, 0xef}, ""},
      {"abc", std::nullopt, "Odd number of digits"},
      {"0g", std::nullopt, "Invalid character 'g' at position 1"},
      {"a 12", std::nullopt, "Invalid character ' ' at position 1"},
      {"0x12", std::nullopt, "Invalid character 'x' at position 1"},
      {"\xc3\xa9", std::nullopt, "Invalid character 0xc3 at position 0"},
      {std::string_view("00\0a", 4), std::nullopt, "Invalid character 0x00 at position 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = decode_hex(c.text);
    if (c.bytes) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, *c.bytes);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

TEST(Hex, WritesLowerCaseThatReadsBack) {
  std::vector<std::uint8_t> all(256);
  // The counter is an int because an eight-bit one would wrap from 255 to 0 and never end the
  // loop.
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const std::string text = encode_hex(all);
  EXPECT_EQ(text.substr(0, 8), "00010203");
  EXPECT_EQ(text.substr(text.size() - 4), "feff");
  // The round trip below could not reveal upper-case digits, since the decoder takes both cases.
  EXPECT_EQ(text.find_first_of("ABCDEF"), std::string::npos);
  EXPECT_EQ(decode_hex(text), all);
  // Text input is covered as well: where char is signed, 0xAB is a negative value, yet it must
  // still come out as two digits.
  EXPECT_EQ(encode_hex(std::string_view("\x01\xAB")), "01ab");
}

}  // namespace
}  // namespace orvex::codec
