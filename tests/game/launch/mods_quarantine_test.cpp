/*
 * Runs the mods quarantine on temporary folders: jars under mods that the manifest does not list
 * are moved to a folder named after the time of the run. A fixed clock makes that folder name
 * predictable, and the tests compare the file sets left on both sides of the move. Trouble with a
 * single jar is collected in the result's failures while the call itself succeeds, so tests look
 * at the moved count and the failures separately. Log lines are captured where their text matters.
 */
#include "game/launch/mods_quarantine.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::launch {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// 2026-12-16 05:00:00 UTC
const platform::FakeClock kClock{std::chrono::system_clock::time_point(std::chrono::seconds(1797397200))};
// The time of kClock in UTC as date and time of day. It names the folder below kQuarantineDirName,
// so the two constants have to change together.
constexpr std::string_view kStamp = "20261216-050000";

// Builds a manifest in which only the paths differ; the remaining values are the same filler for
// each file.
records::ModpackManifest listing(std::initializer_list<const char*> paths) {
  records::ModpackManifest manifest;
  for (const auto* p : paths) manifest.files.push_back({p, "00", 1, "https://cdn.orvex.test/x", {}});
  return manifest;
}

// A missing folder gives an empty list, because the iterator would throw on it. Links are left out
// on purpose: is_regular_file() follows them, and a link to a file would otherwise count.
// Iteration order is unspecified, so callers compare without order.
std::vector<std::string> files_below(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(dir)) return out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && !e.is_symlink()) out.push_back(std::filesystem::relative(e.path(), dir).generic_string());
  }
  return out;
}

TEST(QuarantineUnknownMods, NoModsFolderIsNothingToDo) {
  test::TempDir dir;
  test::LogCapture capture;
  auto result = quarantine_unknown_mods(dir.path(), listing({"mods/a.jar"}), kClock);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->moved, 0u);
  EXPECT_TRUE(result->failures.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / kQuarantineDirName));
  EXPECT_TRUE(capture.lines().empty());
}

TEST(QuarantineUnknownMods, KeepsListedJarsAndMovesTheRest) {
  test::TempDir dir;
  // Listed below as "Mods\\Sodium.jar": the match ignores case and treats a backslash as a slash.
  dir.write_file("mods/SODIUM.JAR", "s");
  dir.write_file("mods/sub/listed.jar", "l");
  dir.write_file("mods/sub/x.jar", "x");
  // This jar and the next are moved although the manifest lists them. The third stays, since its
  // name merely contains the same text after "my-".
  dir.write_file("mods/Xaeros_Minimap_FP_1.jar", "m");
  dir.write_file("mods/xaerominimapfair-2.jar", "m");
  dir.write_file("mods/my-xaeros_minimap_fp.jar", "m");
  // std::filesystem sees no extension in a name that is just ".jar", and the extension of the next
  // file is ".disabled". Both stay although neither is listed.
  dir.write_file("mods/.jar", "dot");
  dir.write_file("mods/off.jar.disabled", "off");
  dir.write_file("mods/config.toml", "c");
  dir.write_file("elsewhere/linked/inside.jar", "i");
  dir.write_file("elsewhere/linked.jar", "j");
  // The linked folder must not be entered and the linked file must not be moved, even though
  // neither is in the manifest.
  std::filesystem::create_directory_symlink(dir / "elsewhere/linked", dir / "mods/linked-folder");
  std::filesystem::create_symlink(dir / "elsewhere/linked.jar", dir / "mods/linked.jar");
  const auto manifest = listing({"Mods\\Sodium.jar", "mods/sub/listed.jar", "mods/Xaeros_Minimap_FP_1.jar",
                                 "mods/xaerominimapfair-2.jar", "mods/my-xaeros_minimap_fp.jar", "config/a.jar"});
  test::LogCapture capture;
  auto result = quarantine_unknown_mods(dir.path(), manifest, kClock);
  ASSERT_TRUE(result.has_value()) << result.error().full_text();
  EXPECT_TRUE(result->failures.empty());
  // The three are sub/x.jar and the two minimap jars that are moved despite being listed.
  EXPECT_EQ(result->moved, 3u);
  EXPECT_THAT(files_below(dir / "mods"),
              UnorderedElementsAre("SODIUM.JAR", "sub/listed.jar", "my-xaeros_minimap_fp.jar", ".jar",
                                   "off.jar.disabled", "config.toml"));
  EXPECT_THAT(files_below(dir / kQuarantineDirName / kStamp),
              UnorderedElementsAre("sub/x.jar", "Xaeros_Minimap_FP_1.jar", "xaerominimapfair-2.jar"));
  // files_below() skips links, so the comparison above cannot show whether this one is still
  // there.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "mods/linked.jar"));
  EXPECT_TRUE(std::filesystem::exists(dir / "elsewhere/linked/inside.jar"));
  EXPECT_TRUE(capture.contains(fmt::format("Mod local absent du manifest déplacé: {} -> {}",
                                           (dir / "mods/sub/x.jar").string(),
                                           (dir / kQuarantineDirName / kStamp / "sub/x.jar").string())));
}

TEST(QuarantineUnknownMods, ASecondRunInTheSameSecondNumbersTheName) {
  test::TempDir dir;
  // The clock stands still, so the three runs share one folder. The number goes before the
  // extension, whose case is kept: x.JAR, x.1.JAR, x.2.JAR.
  for (int run = 0; run < 3; ++run) {
    dir.write_file("mods/x.JAR", std::to_string(run));
    auto result = quarantine_unknown_mods(dir.path(), listing({}), kClock);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->moved, 1u);
  }
  EXPECT_THAT(files_below(dir / kQuarantineDirName / kStamp), UnorderedElementsAre("x.JAR", "x.1.JAR", "x.2.JAR"));
  // Holds the text of the third run, which shows that a later jar does not overwrite an earlier
  // one.
  EXPECT_EQ(dir.read_file(std::filesystem::path(kQuarantineDirName) / kStamp / "x.2.JAR"), "2");
}

TEST(QuarantineUnknownMods, AJarThatCannotMoveFailsAloneAndEveryFailureIsReported) {
  test::TempDir dir;
  dir.write_file("mods/a.jar", "a");
  dir.write_file("mods/sub/x.jar", "x");
  dir.write_file("mods/sub/y.jar", "y");
  dir.write_file("mods/z.jar", "z");
  // A file where the quarantine needs the folder "sub".
  dir.write_file(std::filesystem::path(kQuarantineDirName) / kStamp / "sub", "in the way");
  test::LogCapture capture;
  auto result = quarantine_unknown_mods(dir.path(), listing({}), kClock);
  ASSERT_TRUE(result.has_value());
  // a.jar and z.jar go directly into the stamp folder and succeed. The two jars in sub need a
  // folder whose name is taken by a file.
  EXPECT_EQ(result->moved, 2u);
  ASSERT_EQ(result->failures.size(), 2u);
  // The order of the two failures depends on directory iteration, so just the common prefix is
  // checked.
  EXPECT_THAT(result->failures[0], ::testing::StartsWith("sub/"));
  EXPECT_THAT(result->failures[1], ::testing::StartsWith("sub/"));
  EXPECT_THAT(files_below(dir / "mods"), UnorderedElementsAre("sub/x.jar", "sub/y.jar"));
  EXPECT_TRUE(capture.contains("Quarantaine impossible (mkdir "));
}

TEST(QuarantineUnknownMods, AnUnreadableNameIsAFailure) {
  test::TempDir dir;
  // 0xE9 followed by a dot is not valid UTF-8. The failure text shows U+FFFD in its place, and the
  // jar stays under its original bytes.
  const auto bad = dir / "mods" / std::filesystem::path("caf\xe9.jar");
  dir.make_dir("mods");
  test::write_whole_file(bad, "x");
  auto result = quarantine_unknown_mods(dir.path(), listing({}), kClock);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->moved, 0u);
  EXPECT_THAT(result->failures, ElementsAre((dir / "mods").string() + "/caf\xEF\xBF\xBD.jar (nom de fichier illisible)"));
  EXPECT_TRUE(std::filesystem::exists(bad));
}

// The listing treats a missing folder as an error, whereas quarantine_unknown_mods takes a missing
// mods folder as nothing to do.
TEST(ListFilesRecursive, AMissingFolderNamesTheListing) {
  test::TempDir dir;
  std::vector<std::filesystem::path> out;
  auto listed = list_files_recursive(dir / "nothing", out);
  ASSERT_FALSE(listed.has_value());
  EXPECT_EQ(listed.error().outermost(), "read_dir " + (dir / "nothing").string());
}

}  // namespace
}  // namespace orvex::launch
