// Where a value begins: the generic parser, the skipping of an unknown key's value and the naming
// of a value of the wrong type all take a value's first bytes the same way, so they accept the
// same values and refuse the same ones with the same text at the same place.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json/parse.hpp"
#include "base/json/scanner.hpp"

namespace {

namespace json = orvex::json;

std::string parsed(const std::string& text) {
  auto value = json::parse(text);
  return value ? std::string() : value.error().to_string();
}

std::string skipped(const std::string& text) {
  json::Scanner in(text);
  return in.skip_value() && in.finish() ? std::string() : in.error().to_string();
}

std::string named(const std::string& text) {
  json::Scanner in(text);
  EXPECT_FALSE(in.invalid_type("something else")) << text;
  return in.error().to_string();
}

TEST(ValueStart, TheThreeReadersAgree) {
  struct Case {
    std::string text;
    std::string error;  // "" when well-formed
    std::string name;   // how the invalid-type message names it; "" when it fails as `error` does
  };
  const std::vector<Case> cases = {
      {"null", "", "null"},
      {" \n\ttrue", "", "boolean `true`"},
      {"false", "", "boolean `false`"},
      {"-12", "", "integer `-12`"},
      {"7", "", "integer `7`"},
      {"0.5", "", "floating point `0.5`"},
      {R"("s")", "", R"(string "s")"},
      {R"([1,{"a":null},"x"])", "", "sequence"},
      {R"({"a":[true]})", "", "map"},
      {"nul", "EOF while parsing a value at line 1 column 3", ""},
      {"trux", "expected ident at line 1 column 4", ""},
      {"fals", "EOF while parsing a value at line 1 column 4", ""},
      {"\n x", "expected value at line 2 column 2", ""},
      {"}", "expected value at line 1 column 1", ""},
      {"\"ab", "EOF while parsing a string at line 1 column 3", ""},
      {"01", "invalid number at line 1 column 2", ""},
      // Brackets are named before they are read, so only the readers see what is inside.
      {"[1 2]", "expected `,` or `]` at line 1 column 4", "sequence"},
      {R"({"a" 1})", "expected `:` at line 1 column 6", "map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parsed(c.text), c.error);
    EXPECT_EQ(skipped(c.text), c.error);
    const std::string message = named(c.text);
    if (c.name.empty()) {
      EXPECT_EQ(message, c.error);
    } else {
      EXPECT_TRUE(message.starts_with("invalid type: " + c.name + ", expected something else at line "))
          << message;
    }
  }
}

// A string's plain runs are taken several bytes at a time: a quote, an escape, a control byte or a
// byte of a multi-byte sequence is still seen wherever it lies in the run.
TEST(StringScan, AByteThatMattersIsSeenWhereverItLies) {
  struct Mark {
    std::string bytes;
    std::string value;  // what the mark reads as in a well-formed string
    // The text's error, given the mark's column and the closing quote's; none when well-formed.
    std::function<std::string(std::size_t at, std::size_t end)> error;
  };
  const auto invalid = [](std::size_t, std::size_t end) {
    return fmt::format("invalid unicode code point at line 1 column {}", end);
  };
  const std::vector<Mark> marks = {
      {"\x01", "",
       [](std::size_t at, std::size_t) {
         return fmt::format("control character (\\u0000-\\u001F) found while parsing a string at line 1 column {}", at);
       }},
      {"\xff", "", invalid},
      {"\xc3", "", invalid},
      {"\xc3\xa9", "\xc3\xa9", {}},
      {"\\n", "\n", {}},
      {"\"", "", [](std::size_t at, std::size_t) { return fmt::format("trailing characters at line 1 column {}", at + 1); }},
  };
  for (const Mark& mark : marks) {
    for (std::size_t k = 0; k < 20; ++k) {
      const std::string content = std::string(k, 'a') + mark.bytes + std::string(12, 'b');
      const std::string text = fmt::format("\"{}\"", content);
      SCOPED_TRACE(text);
      auto value = json::parse(text);
      if (!mark.error) {
        ASSERT_TRUE(value.has_value()) << value.error().to_string();
        EXPECT_EQ(*value->if_string(), std::string(k, 'a') + mark.value + std::string(12, 'b'));
        continue;
      }
      ASSERT_FALSE(value.has_value());
      EXPECT_EQ(value.error().to_string(), mark.error(k + 2, text.size()));
    }
  }
}

}  // namespace
