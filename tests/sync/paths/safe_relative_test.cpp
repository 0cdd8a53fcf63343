// The one text rule every manifest and archive join starts with: which normalised relative paths
// may be joined at all.
#include "sync/paths/path_text.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace orvex::paths {
namespace {

TEST(SafeRelative, NoLeadingSlashNoParentSegmentNoControlByte) {
  struct Case {
    std::string_view normalized;
    bool safe;
  };
  const std::vector<Case> cases = {
      {"mods/a.jar", true},
      {"a", true},
      {"", true},  // the joins answer the root for it before asking
      {".", true},
      {"./a", true},
      {"a//b", true},   // the joins look at such a path on disk
      {"a/", true},
      {"..a/b..", true},  // ".." only as a whole segment
      {"a/.../b", true},
      {"caf\xc3\xa9/\x7f", true},  // DEL and UTF-8 are ordinary bytes
      {"/", false},
      {"/etc/passwd", false},
      {"//server/share", false},
      {"..", false},
      {"../a", false},
      {"a/..", false},
      {"a/../b", false},
      {"a/b/../../..", false},
      {"a\nb", false},
      {"a\x1f", false},
      {"\tmods", false},
      {std::string_view("a\0b", 3), false},
      {"a\\..\\b", true},  // the rule reads a normalised text: "\" is the callers' to turn into "/"
  };
  for (const Case& c : cases) EXPECT_EQ(is_safe_relative(c.normalized), c.safe) << "[" << c.normalized << "]";
}

}  // namespace
}  // namespace orvex::paths
