// Where a value begins: the generic parser, the skipping of an unknown key's value and the naming
// of a value of the wrong type all take a value's first bytes the same way, so they accept the
// same values and refuse the same ones with the same text at the same place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
