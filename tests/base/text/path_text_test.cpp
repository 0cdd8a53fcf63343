// Paths turned into text (lossy UTF-8) and their name and parent parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/text/path_text.hpp"

namespace {

namespace text = orvex::text;
namespace fs = std::filesystem;

// U+FFFD, the replacement character, as its three UTF-8 bytes. It is a std::string so that the
// rows can join it to literals with +.
const std::string replacement = "\xEF\xBF\xBD";

// The count of replacements follows the longest start that could still have become a character. E2
// 82 is such a start and gives one, while C0 can start nothing and AF cannot stand alone, so C0 AF
// gives two.
TEST(PathTextTest, IllFormedSequencesBecomeOneReplacementEach) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"/opt/Orvex Ulmar/é", "/opt/Orvex Ulmar/é"},
      {"a\xff" "b", "a" + replacement + "b"},
      {"\xC3", replacement},                              // cut short
      {"\xE2\x82" "x", replacement + "x"},                // a 3-byte start of 2 bytes: one replacement
      {"\xC0\xAF", replacement + replacement},            // overlong: each byte on its own
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // above U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::lossy_utf8(c.bytes), c.text) << c.bytes;
    // Ties the two functions together: text is valid exactly when the lossy conversion has nothing
    // to change.
    EXPECT_EQ(text::is_valid_utf8(c.bytes), c.bytes == c.text) << c.bytes;
  }
}

// No part and an empty part are different answers. "launcher" has a parent that is the empty path,
// "/" has no parent at all, and "/opt/.." has a parent but no name.
TEST(PathTextTest, NameAndParentIgnoreTrailingSeparatorsAndDots) {
  struct Case {
    fs::path path;
    std::optional<fs::path> name;
    std::optional<fs::path> parent;
  };
  const std::vector<Case> cases = {
      {"/opt/orvex/launcher", fs::path("launcher"), fs::path("/opt/orvex")},
      {"/opt/orvex/Product/", fs::path("Product"), fs::path("/opt/orvex")},
      {"/opt/orvex/Product/.", fs::path("Product"), fs::path("/opt/orvex")},
      {"/launcher", fs::path("launcher"), fs::path("/")},
      {"launcher", fs::path("launcher"), fs::path()},
      {"/opt/..", std::nullopt, fs::path("/opt")},
      {"/", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::file_name_part(c.path), c.name) << c.path;
    // Paths compare element by element, so a parent returned as "/opt/orvex/" would not equal
    // "/opt/orvex".
    EXPECT_EQ(text::parent_part(c.path), c.parent) << c.path;
  }
}

}  // namespace
