// The generic value and reading a whole text into it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"

namespace {

namespace json = orvex::json;

TEST(JsonValue, ObjectsSortByKeyBytesAndLastRepeatWins) {
  // "Z" (0x5A) < "a" < "b" < "é" (0xC3...): byte order, a prefix before the longer key.
  auto v = json::parse(R"({"b":1,"\u00e9":2,"a":3,"Z":4,"ab":5,"a":6})");
  ASSERT_TRUE(v);
  std::vector<std::string> keys;
  for (const auto& [k, item] : *v->if_object()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"Z", "a", "ab", "b", "\xc3\xa9"}));
  EXPECT_EQ(*v->find("a"), json::Value(6));
  // A missing key gives a null pointer, so a caller must check before dereferencing, unless the
  // key is known to be there as "a" is above.
  EXPECT_EQ(v->find("missing"), nullptr);
}

TEST(JsonValue, StringMemberOnlyForAStringOfAnObject) {
  auto v = json::parse(R"({"name":"x","empty":"","number":1,"null":null,"list":["x"],"object":{"name":"y"}})");
  ASSERT_TRUE(v);
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"name", "x"},   {"empty", ""},           {"number", std::nullopt}, {"null", std::nullopt},
      {"list", std::nullopt}, {"object", std::nullopt}, {"missing", std::nullopt}, {"Name", std::nullopt},
  };
  // An empty string is still a member: "empty" yields an optional holding an empty view, which is
  // not equal to std::nullopt. Key matching is case-sensitive, so "Name" finds nothing.
  for (const auto& [key, text] : cases) EXPECT_EQ(v->string_member(key), text) << key;
  // Compares addresses, not characters. The view points into the string stored in the value, so it
  // must not be used after that value is gone or changed.
  EXPECT_EQ(v->string_member("name")->data(), v->find("name")->if_string()->data()) << "a view of the value's text";
  // Not an object: no member at all.
  for (const json::Value& other : {json::Value("name"), json::Value(json::Array{json::Value("name")}), json::Value()}) {
    EXPECT_EQ(other.string_member("name"), std::nullopt);
  }
}

TEST(JsonValue, NumberKinds) {
  struct Case {
    const char* text;
    json::Type type;
  };
  // The kind follows from the spelling and the range. 18446744073709551615 is 2^64-1 and fits the
  // unsigned type, and one more turns into a double; -2^63 is the same edge on the signed side. A
  // fraction or an exponent makes a double even for a whole number, and so does -0, since an
  // integer could not keep its sign.
  const std::vector<Case> cases = {
      {"0", json::Type::unsigned_integer},
      {"18446744073709551615", json::Type::unsigned_integer},
      {"18446744073709551616", json::Type::floating},
      {"-1", json::Type::signed_integer},
      {"-9223372036854775808", json::Type::signed_integer},
      {"-9223372036854775809", json::Type::floating},
      {"-0", json::Type::floating},
      {"1.0", json::Type::floating},
      {"1e0", json::Type::floating},
  };
  for (const Case& c : cases) {
    auto v = json::parse(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->type(), c.type) << c.text;
  }
  // 1 and 1.0 are different values; a negative-zero double is still a double.
  EXPECT_NE(*json::parse("1"), *json::parse("1.0"));
  EXPECT_EQ(json::Value(5), *json::parse("5"));
}

TEST(JsonValue, EscapesAreDecoded) {
  // The raw literal passes the backslashes on to the parser, while the text below holds the
  // finished bytes. The surrogates d83d and de00 join into one code point: 0x10000 + (0x3d << 10)
  // + 0x200 = 0x1f600, four bytes in UTF-8.
  auto a = json::parse(R"(["caf\u00e9", "\/", "\ud83d\ude00", "a\"b"])");
  auto b = json::parse("[\"caf\xc3\xa9\", \"/\", \"\xf0\x9f\x98\x80\", \"a\\\"b\"]");
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(*a, *b);
}

TEST(JsonValue, SyntaxErrorsWithPositions) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Lines and columns count from 1, and a newline starts the columns again, so the x in the second
  // line is at column 3. Empty text reports column 0, as nothing was read. A huge exponent is an
  // error only if the value would grow too large: with a zero mantissa or a negative exponent the
  // number is accepted.
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"[\n  x]", "expected value at line 2 column 3"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"{}\n", ""},
      {"\"\\u00\"", "EOF while parsing a string at line 1 column 6"},
      {"\"\\u00g0\"", "invalid escape at line 1 column 6"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"1e99999999999", "number out of range at line 1 column 12"},
      {"0e99999999999", ""},
      {"1e-99999999999", ""},
  };
  for (const Case& c : cases) {
    auto v = json::parse(c.text);
    // Success is mapped to an empty string, so accepted and refused texts share one table.
    EXPECT_EQ(v ? std::string() : v.error().to_string(), c.error) << c.text;
  }
}

}  // namespace
