/*
 * Pins the text helpers behind launch arguments: turning verbatim Windows paths into plain ones,
 * joining a classpath, showing undecodable file names and spotting a parent step in a path.
 */
#include "game/launch/launch_paths.hpp"

#include <gtest/gtest.h>

namespace orvex::launch {
namespace {

TEST(PlainPathText, VerbatimFormsBecomePlainAndOthersStay) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A doubled backslash after the drive collapses to one, and `\\?\C:` gains no trailing separator
  // while `\\?\C:\` keeps its own. Texts without the `\\?\` prefix, an ordinary UNC path included,
  // come back unchanged.
  const Case cases[] = {
      {R"(\\?\UNC\srv\share\m\a.jar)", R"(\\srv\share\m\a.jar)"},
      {R"(\\?\C:\x\y.jar)", R"(C:\x\y.jar)"},
      {R"(\\?\C:\x\\y.jar)", R"(C:\x\y.jar)"},
      {R"(\\?\C:)", R"(C:)"},
      {R"(\\?\C:\)", R"(C:\)"},
      {R"(\\?\Volume{1}\dir\f)", R"(Volume{1}\dir\f)"},
      {R"(C:\x\y.jar)", R"(C:\x\y.jar)"},
      {R"(/opt/game/a.jar)", R"(/opt/game/a.jar)"},
      {R"(\\srv\share\a)", R"(\\srv\share\a)"},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_path_text(c.in), c.out) << c.in;
}

TEST(JoinClasspath, JoinsPlainTextsWithTheSeparatorOnly) {
  EXPECT_EQ(join_classpath({}, ':'), "");
  EXPECT_EQ(join_classpath({R"(\\?\C:\m\a.jar)"}, ';'), R"(C:\m\a.jar)");
  EXPECT_EQ(join_classpath({"/a/x.jar", "/b/y.jar"}, ':'), "/a/x.jar:/b/y.jar");
  EXPECT_EQ(join_classpath({"C:/a.jar", "C:/b.jar"}, ';'), "C:/a.jar;C:/b.jar");
}

TEST(PathToPlainString, NonUtf8NamesAreShownWithTheReplacementCharacter) {
  // The byte 0xFF never occurs in valid UTF-8, so it turns into U+FFFD, written as the bytes EF BF
  // BD.
  EXPECT_EQ(path_to_plain_string(std::filesystem::path("/g/\xff.jar")), "/g/\xEF\xBF\xBD.jar");
}

TEST(HasParentDirComponent, OnlyAWholeDotDotComponentCounts) {
  EXPECT_TRUE(has_parent_dir_component("/games/../mc"));
  EXPECT_TRUE(has_parent_dir_component(".."));
  EXPECT_FALSE(has_parent_dir_component("/games/..mc"));
  EXPECT_FALSE(has_parent_dir_component("/games/mc.."));
}

}  // namespace
}  // namespace orvex::launch
