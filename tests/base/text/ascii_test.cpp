// The locale-free ASCII rules: the letter, digit and blank classes at their edges, trimming by one
// blank set at a time, only A-Z folding, and percent-decoding keeping what is no escape.
#include "base/text/ascii.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvex::text {
namespace {

// Every byte that should be in a class, and the neighbours of each range that should not.
struct ClassCase {
  const char* name;
  bool (*test)(char);
  std::string_view members;
  std::string_view outsiders;
};

TEST(Ascii, LetterAndDigitClassesStopAtTheirRanges) {
  using namespace std::string_view_literals;
  const ClassCase cases[] = {
      {"letter", is_ascii_letter, "azAZmM", "@[`{09 _\x80\xc3\xa9\xff\0"sv},
      {"digit", is_ascii_digit, "0123456789", "/:aA \xb2\xd9\0"sv},
      {"octal digit", is_ascii_octal_digit, "01234567", "/89:a\0"sv},
      {"alnum", is_ascii_alnum, "azAZ09", "/:@[`{-_. \x80\xff\0"sv},
  };
  for (const ClassCase& c : cases) {
    for (const char m : c.members) EXPECT_TRUE(c.test(m)) << c.name << " " << int(static_cast<unsigned char>(m));
    for (const char o : c.outsiders) EXPECT_FALSE(c.test(o)) << c.name << " " << int(static_cast<unsigned char>(o));
  }
}

TEST(Ascii, EachBlankSetHoldsItsBytesOnly) {
  using namespace std::string_view_literals;
  struct SetCase {
    AsciiBlanks set;
    std::string_view members;
    std::string_view outsiders;
  };
  // \x0b is the vertical tab and \x0c the form feed; \xa0 a Latin-1 no-break space.
  const SetCase cases[] = {
      {AsciiBlanks::space_tab, " \t"sv, "\r\n\x0b\x0c\x08\x1f!\xa0\0"sv},
      {AsciiBlanks::line_ends, " \t\r\n"sv, "\x0b\x0c\x08\x0e\xa0\0"sv},
      {AsciiBlanks::c_isspace, " \t\n\x0b\x0c\r"sv, "\x08\x0e\x1c\x1f\xa0\x85\0"sv},
  };
  for (const SetCase& c : cases) {
    for (const char m : c.members) EXPECT_TRUE(is_ascii_blank(m, c.set)) << int(m);
    for (const char o : c.outsiders) EXPECT_FALSE(is_ascii_blank(o, c.set)) << int(static_cast<unsigned char>(o));
  }
  EXPECT_TRUE(is_ascii_blank('\t'));
  EXPECT_FALSE(is_ascii_blank('\r')) << "spaces and tabs unless told";
}

TEST(Ascii, TrimRemovesTheSetsBlanksAtBothEndsOnly) {
  struct TrimCase {
    std::string_view text;
    AsciiBlanks set;
    std::string_view trimmed;
  };
  const std::vector<TrimCase> cases = {
      {"", AsciiBlanks::space_tab, ""},
      {" \t \t", AsciiBlanks::space_tab, ""},
      {" \t a \t b\t ", AsciiBlanks::space_tab, "a \t b"},
      {"\r\n a \r\n", AsciiBlanks::space_tab, "\r\n a \r\n"},
      {"\r\n a \r\n", AsciiBlanks::line_ends, "a"},
      {" \r\n\t ", AsciiBlanks::line_ends, ""},
      {"\x0b a\x0c", AsciiBlanks::line_ends, "\x0b a\x0c"},
      {"\x0b a\x0c", AsciiBlanks::c_isspace, "a"},
      {"\xc2\xa0" "a" "\xc2\xa0", AsciiBlanks::c_isspace, "\xc2\xa0" "a" "\xc2\xa0"},  // U+00A0 is no ASCII blank
      {std::string_view("\0 a \0", 5), AsciiBlanks::c_isspace, std::string_view("\0 a \0", 5)},
  };
  for (const TrimCase& c : cases) EXPECT_EQ(trim_ascii(c.text, c.set), c.trimmed) << c.text;
  const std::string_view text = "  kept  ";
  EXPECT_EQ(trim_ascii(text).data(), text.data() + 2) << "a view of the input";
}

TEST(Ascii, CaseFoldsOnlyAToZ) {
  EXPECT_EQ(ascii_lower("HTTPS://Cdn.Test/\xc3\x89t\xc3\xa9"), "https://cdn.test/\xc3\x89t\xc3\xa9");
  EXPECT_TRUE(equals_ascii_ignore_case("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(equals_ascii_ignore_case("\xc3\x89", "\xc3\xa9"));  // É and é are other bytes
  EXPECT_FALSE(equals_ascii_ignore_case("[", "{"));                 // 0x5B is no letter
  EXPECT_FALSE(equals_ascii_ignore_case("ab", "abc"));
}

TEST(Ascii, PercentDecoding) {
  const std::pair<const char*, std::string> cases[] = {
      {"%63dn.test", "cdn.test"},
      {"%2e%2E", ".."},
      {"a%00b", std::string("a\0b", 3)},
      {"%", "%"},
      {"%4", "%4"},
      {"ab%4", "ab%4"},
      {"%zz%41", "%zzA"},
      {"%%41", "%A"},
      {"+", "+"},
      {"", ""},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(percent_decode(text), decoded) << text;
}

}  // namespace
}  // namespace orvex::text
