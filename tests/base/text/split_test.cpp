// Cutting texts into parts: where empty parts come from and when they are kept, lines and their
// ends, and word splits over each blank set.
#include "base/text/split.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace orvex::text {
namespace {

using Parts = std::vector<std::string_view>;

// With empty parts kept, n separators give n + 1 parts: the four commas of ",a,,b," give five, and
// dropping the empty ones leaves "a" and "b". By the same count the empty text is one empty part
// when kept and no part when dropped.
TEST(Split, SeparatorsMakeOneMorePartUnlessEmptyOnesAreDropped) {
  struct Case {
    std::string_view text;
    char separator;
    Parts kept;
    Parts dropped;
  };
  const std::vector<Case> cases = {
      {"", ',', {""}, {}},
      {",", ',', {"", ""}, {}},
      {"abc", ',', {"abc"}, {"abc"}},
      {"a,b", ',', {"a", "b"}, {"a", "b"}},
      {",a,,b,", ',', {"", "a", "", "b", ""}, {"a", "b"}},
      {"  a  b ", ' ', {"", "", "a", "", "b", ""}, {"a", "b"}},
      {"g:a:1:natives", ':', {"g", "a", "1", "natives"}, {"g", "a", "1", "natives"}},
      {"\\\\?\\C:\\x", '\\', {"", "", "?", "C:", "x"}, {"?", "C:", "x"}},
      {"a, b", ';', {"a, b"}, {"a, b"}},
  };
  for (const Case& c : cases) {
    // The call without a third argument has to behave like EmptyParts::keep.
    EXPECT_EQ(split(c.text, c.separator), c.kept) << c.text;
    EXPECT_EQ(split(c.text, c.separator, EmptyParts::keep), c.kept) << c.text;
    EXPECT_EQ(split(c.text, c.separator, EmptyParts::drop), c.dropped) << c.text;
  }
}

// The parts own nothing, so they are usable only as long as the text they were cut from. The
// second starts at offset 4, after three letters and the separator.
TEST(Split, PartsViewTheInput) {
  const std::string_view text = "one;two";
  const Parts parts = split(text, ';');
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].data(), text.data());
  EXPECT_EQ(parts[1].data(), text.data() + 4);
}

// An LF closes a line, and text after the last LF is a line only if there is some. "a\n\nb\n\n"
// therefore has four lines for its four LFs, with no fifth.
TEST(Split, LinesEndAtLfWithTheCrBeforeIt) {
  struct Case {
    std::string_view text;
    Parts lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},  // a final line end starts no empty line
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb\n\n", {"a", "", "b", ""}},
      {"\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"a\rb\r", {"a\rb\r"}},  // a lone CR is no line end and stays
      {"a\r\r\nb", {"a\r", "b"}},  // only the CR right before the LF goes
      {"a \t\r\n", {"a \t"}},
  };
  // PrintToString escapes the CR and LF bytes, which would otherwise break up the failure message.
  for (const Case& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << testing::PrintToString(c.text);
}

// Unlike split, a run of blanks is a single gap and blanks at the ends make no empty words. The
// set decides what a gap is: the text with a vertical tab and a form feed is three words under
// c_isspace and one under line_ends.
TEST(Split, WordsBetweenRunsOfTheSetsBlanks) {
  struct Case {
    std::string_view text;
    AsciiBlanks set;
    Parts words;
  };
  const std::vector<Case> cases = {
      {"", AsciiBlanks::c_isspace, {}},
      {" \t\r\n\x0b\x0c ", AsciiBlanks::c_isspace, {}},
      {"--username ${auth}  --uuid\t${uuid}\n", AsciiBlanks::c_isspace, {"--username", "${auth}", "--uuid", "${uuid}"}},
      {"a\x0b" "b\x0c" "c", AsciiBlanks::c_isspace, {"a", "b", "c"}},
      {"a\x0b" "b\x0c" "c", AsciiBlanks::line_ends, {"a\x0b" "b\x0c" "c"}},
      {"a\r\nb", AsciiBlanks::space_tab, {"a\r\nb"}},
      {" a\tb ", AsciiBlanks::space_tab, {"a", "b"}},
      {"\xc2\xa0", AsciiBlanks::c_isspace, {"\xc2\xa0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_ascii_blanks(c.text, c.set), c.words) << c.text;
}

}  // namespace
}  // namespace orvex::text
