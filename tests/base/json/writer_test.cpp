// The writer: escapes, number forms, and the two layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"

namespace {

namespace json = orvex::json;

TEST(JsonWriter, StringEscapes) {
  struct Case {
    std::string text;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"a\tb", R"("a\tb")"},
      {std::string("\x1f", 1), R"("\u001f")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\b\f\n\r", R"("\b\f\n\r")"},
      {"\x0b", R"("\u000b")"},
      {"quote \" and \\", R"("quote \" and \\")"},
      {"a/b", R"("a/b")"},
      {"\x7f", "\"\x7f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},                // é as its UTF-8 bytes
      {"\xe2\x80\xa8", "\"\xe2\x80\xa8\""},               // U+2028 too
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},       // outside the BMP
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json::to_compact(json::Value(c.text)), c.written);
    // The predicted length must match the real output, both quotes included: a, tab, b is 3 bytes
    // of text but 6 written, 2 for the quotes, 2 for the letters and 2 for the escaped tab.
    EXPECT_EQ(json::quoted_length(c.text), c.written.size()) << c.written;
    // And it reads back to the same text.
    auto back = json::parse(c.written);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back->if_string(), c.text);
  }
}

TEST(JsonWriter, NumberForms) {
  struct Case {
    json::Value value;
    std::string written;
  };
  // A double keeps a mark that it is one: 50.0 is written with ".0", so it reads back as floating
  // and not as an integer. Plain decimals reach from 1e-5 up to 1e15 here, while 1e-6 and 1e16
  // switch to an exponent, with a plus sign when it is positive. JSON has no NaN or infinity, so
  // these become null.
  const std::vector<Case> cases = {
      {50.0, "50.0"},
      {0.5, "0.5"},
      {1e16, "1e+16"},
      {1.5e-7, "1.5e-7"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1e15, "1000000000000000.0"},
      {123456789012345680.0, "1.2345678901234568e+17"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {json::Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {json::Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {json::Value(0), "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(json::to_compact(c.value), c.written);
}

TEST(JsonWriter, ReadNumbersKeepTheirForm) {
  // What the reader makes of a number decides how it is written again.
  struct Case {
    const char* text;
    const char* written;
  };
  // Only kind and value survive reading, not the spelling: 1e2 is a double and comes out as 100.0,
  // and 12.50 loses its last zero. Integers too large for 64 bits come back as rounded doubles,
  // and 1e-400 is too small for a double and becomes 0.0 without an error.
  const std::vector<Case> cases = {
      {"1", "1"},          {"1.0", "1.0"},     {"1e2", "100.0"},       {"-0", "-0.0"},
      {"-0.0", "-0.0"},    {"0.00000015", "1.5e-7"}, {"1E16", "1e+16"}, {"-12", "-12"},
      {"18446744073709551616", "1.8446744073709552e+19"}, {"-9223372036854775809", "-9.223372036854776e+18"},
      {"1e-400", "0.0"},   {"12.50", "12.5"},
  };
  for (const Case& c : cases) {
    auto v = json::parse(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error().to_string();
    EXPECT_EQ(json::to_compact(*v), c.written) << c.text;
  }
}

TEST(JsonWriter, CompactAndPrettyLayouts) {
  auto v = json::parse(R"({"b":[1,{},[]],"a":{"x":null,"y":[true]},"c":{},"d":[]})");
  ASSERT_TRUE(v);
  // Objects come out sorted by key bytes; arrays keep their order.
  EXPECT_EQ(json::to_compact(*v), R"({"a":{"x":null,"y":[true]},"b":[1,{},[]],"c":{},"d":[]})");
  // Each level indents by two spaces, empty containers stay on one line at any depth, and no
  // newline follows the last brace.
  EXPECT_EQ(json::to_pretty(*v),
            "{\n"
            "  \"a\": {\n"
            "    \"x\": null,\n"
            "    \"y\": [\n"
            "      true\n"
            "    ]\n"
            "  },\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {},\n"
            "    []\n"
            "  ],\n"
            "  \"c\": {},\n"
            "  \"d\": []\n"
            "}");
  EXPECT_EQ(json::to_pretty(json::Value(json::Object{})), "{}");
  EXPECT_EQ(json::to_pretty(json::Value(json::Array{})), "[]");
}

}  // namespace
