/*
 * Checks how native libraries get from a version record to the natives folder. Jars are first
 * chosen from the record for a platform, in record order, then their library entries are unpacked
 * flat into one folder that is emptied beforehand. The fixture writes real zip files at the paths
 * that kRecord leads to, so choosing and unpacking are tested together. Emptying the folder
 * deletes files, so several tests check which folders are refused and what is left untouched.
 */
#include "game/launch/natives.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json/parse.hpp"
#include "support/launch_install.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::launch {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

json::Value parse_json(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value();
}

// Lists one level without descending, so a subfolder created by mistake would show up as an extra
// name. Throws when the folder does not exist.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  return out;
}

// The first three libraries use the older "natives" map. The first has explicit paths, and its
// Windows key becomes natives-windows-x64 once ${arch} is filled in. jinput has no downloads, so
// its path is derived from the name. "a:b:1:x" already carries a classifier and yields no jar. The
// later ones carry the platform in the name itself: arm64 is not taken for the plain Linux host,
// and openal is ruled out because its rule allows osx alone.
constexpr std::string_view kRecord = R"({"libraries": [
  {"name": "org.lwjgl:lwjgl-platform:2.9.4", "natives": {"linux": "natives-linux", "windows": "natives-windows-${arch}"},
   "downloads": {"classifiers": {"natives-linux": {"path": "old/linux.jar"}, "natives-windows-x64": {"path": "old/win.jar"}}}},
  {"name": "net.java:jinput:2.0.5", "natives": {"linux": "natives-linux"}},
  {"name": "a:b:1:x", "natives": {"linux": "natives-linux"}},
  {"name": "org.lwjgl:lwjgl:3.3.1:natives-linux", "downloads": {"artifact": {"path": "new/lwjgl-linux.jar"}}},
  {"name": "org.lwjgl:lwjgl:3.3.1:natives-linux-arm64"},
  {"name": "org.lwjgl:glfw:3.3.1:natives-windows"},
  {"name": "org.lwjgl:openal:3.3.1:natives-linux", "rules": [{"action": "allow", "os": {"name": "osx"}}]},
  {"name": "plain:lib:1"}
]})";

TEST(CollectNativeJars, OldAndNewLayoutsForEachPlatform) {
  const auto record = parse_json(kRecord);
  const std::filesystem::path libs = "/l";
  // The order matters as well as the content, because on a name clash the jar unpacked later
  // overwrites the earlier file.
  EXPECT_THAT(collect_native_jars(record, libs, host_launch_platform()),
              ElementsAre("/l/old/linux.jar", "/l/net/java/jinput/2.0.5/jinput-2.0.5-natives-linux.jar",
                          "/l/new/lwjgl-linux.jar"));
  EXPECT_THAT(collect_native_jars(record, libs, windows_launch_platform()),
              ElementsAre("/l/old/win.jar", "/l/org/lwjgl/glfw/3.3.1/glfw-3.3.1-natives-windows.jar"));
  EXPECT_TRUE(collect_native_jars(parse_json("{}"), libs, host_launch_platform()).empty());
}

class ExtractNativesTest : public ::testing::Test {
 protected:
  // libs_ and natives_ are built from dir_, so dir_ has to remain the first member declared.
  ExtractNativesTest() : libs_(dir_ / "libraries"), natives_(dir_ / "versions/v/natives") {
    // Three entries are to be written: liblwjgl.so, libfoo.so behind a backslash, and escape.so
    // reduced to its last component. The others are skipped: an upper-case extension, a file that
    // is no library, a name ending in "..", a folder whose name looks like a library, and a
    // symbolic link.
    test::write_zip_entries(libs_ / "old/linux.jar", {{"org/lwjgl/liblwjgl.so", "lwjgl"},
                                                {"native\\libfoo.so", "foo"},
                                                {"LIB.DLL", "upper"},
                                                {"META-INF/MANIFEST.MF", "m"},
                                                {"a/..", "dots"},
                                                {"../escape.so", "escape"},
                                                {"dir.so/", ""},
                                                {"link.so", "/etc/passwd", true}});
    test::write_zip(libs_ / "new/lwjgl-linux.jar", {{"liblwjgl_opengl.so", "gl"}, {"twice/libfoo.so", "foo again"}});
    test::write_zip(libs_ / "net/java/jinput/2.0.5/jinput-2.0.5-natives-linux.jar", {{"libjinput.so", "j"}});
  }

  std::expected<std::size_t, error::ContextError> extract(const std::filesystem::path& natives) {
    return extract_natives(parse_json(kRecord), dir_.path(), libs_, natives, host_launch_platform());
  }

  test::TempDir dir_;
  std::filesystem::path libs_;
  std::filesystem::path natives_;
};

TEST_F(ExtractNativesTest, WritesNativeLibrariesFlatAndSkipsEverythingElse) {
  // Left by an earlier run in the story of the test; it must be gone afterwards, since the folder
  // is emptied before unpacking.
  test::write_file_with_parents(natives_ / "stale.so", "from an earlier launch");
  test::LogCapture capture;
  auto count = extract(natives_);
  ASSERT_TRUE(count.has_value()) << count.error().full_text();
  // Counts writes, not files: three from old/linux.jar, one from jinput and two from
  // new/lwjgl-linux.jar. libfoo.so is written twice, so five names remain.
  EXPECT_EQ(*count, 6u);
  EXPECT_THAT(names_in(natives_), UnorderedElementsAre("liblwjgl.so", "libfoo.so", "escape.so", "libjinput.so",
                                                       "liblwjgl_opengl.so"));
  // new/lwjgl-linux.jar comes after old/linux.jar in the record, so its copy is the one that
  // stays.
  EXPECT_EQ(dir_.read_file("versions/v/natives/libfoo.so"), "foo again");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "versions/escape.so"));
  EXPECT_TRUE(capture.contains("Bibliothèques natives extraites (natives-linux): 6 fichier(s) -> " + natives_.string()));
}

TEST_F(ExtractNativesTest, RefusesToEmptyAFolderNotStrictlyInsideTheInstall) {
  test::TempDir outside;
  outside.write_file("keep.txt", "player's file");
  std::filesystem::create_directories(natives_.parent_path());
  std::filesystem::create_directory_symlink(outside.path(), natives_);
  // Three targets to refuse: the install root itself, a link that leads out of the install, and
  // the same link with "/." appended. The check works on the resolved path, and the message quotes
  // both forms.
  for (const auto& natives : {dir_.path(), natives_, dir_ / "versions/v/natives/."}) {
    auto refused = extract(natives);
    ASSERT_FALSE(refused.has_value()) << natives;
    EXPECT_THAT(refused.error().outermost(),
                ::testing::StartsWith("Dossier natives hors du dossier d'installation — suppression refusée: " +
                                      natives.string() + " (résolu: "));
  }
  // The refusal must come before anything is deleted, both behind the link and in the install
  // itself.
  EXPECT_EQ(outside.read_file("keep.txt"), "player's file");
  EXPECT_TRUE(std::filesystem::exists(libs_ / "old/linux.jar"));
}

// Finding no native jar is a success with count 0, and the natives folder is not even created.
TEST_F(ExtractNativesTest, NoNativeJarLeavesTheFolderAlone) {
  auto count = extract_natives(parse_json(R"({"libraries": [{"name": "plain:lib:1"}]})"), dir_.path(), libs_, natives_,
                               host_launch_platform());
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, 0u);
  EXPECT_FALSE(std::filesystem::exists(natives_));
}

TEST_F(ExtractNativesTest, UnreadableJarsNameTheirStep) {
  std::filesystem::remove(libs_ / "new/lwjgl-linux.jar");
  auto missing = extract(natives_);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().outermost(), "open native jar " + (libs_ / "new/lwjgl-linux.jar").string());
  // The file now opens but is no zip, so the failure comes from a later step than the one above.
  test::write_file_with_parents(libs_ / "new/lwjgl-linux.jar", "not a zip at all");
  auto damaged = extract(natives_);
  ASSERT_FALSE(damaged.has_value());
}

// Cut at its NUL the path would open old/linux.jar, which is there: the jar is never opened.
TEST_F(ExtractNativesTest, AJarPathHoldingANulIsNotOpened) {
  const auto record = parse_json(R"({"libraries": [{"name": "n:n:1", "natives": {"linux": "natives-linux"},
      "downloads": {"classifiers": {"natives-linux": {"path": "old/linux.jar\u0000.jar"}}}}]})");
  auto refused = extract_natives(record, dir_.path(), libs_, natives_, host_launch_platform());
  ASSERT_FALSE(refused.has_value());
  // The length is given because a plain C string would stop at the NUL: 13 characters for
  // old/linux.jar, 1 for the NUL and 4 for .jar make 18. Error 22 is EINVAL on Linux.
  EXPECT_EQ(refused.error().full_text(), "open native jar " + (libs_ / std::string("old/linux.jar\0.jar", 18)).string() +
                                             ": Invalid argument (os error 22)");
  // names_in() would throw on a missing folder, so this also shows that the folder is prepared
  // before the first jar is opened.
  EXPECT_THAT(names_in(natives_), ::testing::IsEmpty());
}

TEST(NativeEntryFileName, TakesTheLastComponentOfEitherSeparator) {
  EXPECT_EQ(native_entry_file_name("org/lwjgl/liblwjgl.so"), "liblwjgl.so");
  EXPECT_EQ(native_entry_file_name("a\\b\\c.dll"), "c.dll");
  EXPECT_EQ(native_entry_file_name("../x.so"), "x.so");
  // A last component of "..", "." or nothing gives no name at all, so such entries are never
  // turned into a file path.
  EXPECT_EQ(native_entry_file_name("a/.."), std::nullopt);
  EXPECT_EQ(native_entry_file_name("a/."), std::nullopt);
  EXPECT_EQ(native_entry_file_name("a/"), std::nullopt);
  EXPECT_TRUE(is_native_library_name("x.jnilib"));
  // The extension check is case-sensitive, which is why LIB.DLL in the fixture's jar is not
  // unpacked.
  EXPECT_FALSE(is_native_library_name("LIB.DLL"));
}

}  // namespace
}  // namespace orvex::launch
