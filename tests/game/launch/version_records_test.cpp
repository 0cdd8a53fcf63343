/*
 * Follows a version record from disk to launch inputs: the inheritance chain is merged into one
 * JSON value, and arguments, asset index, library paths and native libraries are then read from
 * that value. Rules filter several of those steps, and they take the system and architecture as
 * plain strings, so Windows answers can be checked on another host. Loading and the classpath
 * check work on a temporary folder, while the other tests parse inline JSON. Merged records are
 * compared as compact text, which pins key order as well as content.
 */
#include "game/launch/version_records.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "game/launch/launch_platform.hpp"
#include "support/launch_install.hpp"
#include "support/temp_dir.hpp"

namespace orvex::launch {
namespace {

using ::testing::ElementsAre;

// Uses EXPECT because ASSERT needs a function returning void. Bad text marks the test failed and
// goes on with a default value.
json::Value parse(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : json::Value();
}

// C inherits from B and B from A, so merging starts at A and lays B, then C, over it. Lists are
// appended with the parent first: jvm goes from a, b to a, b, c. Objects merge key by key, so
// assetIndex takes its id from B and keeps A's url. For plain values such as mainClass the nearest
// child wins.
TEST(LoadVersionJson, MergesTheChainFromTheRootDown) {
  test::TempDir dir;
  test::write_version_record(dir.path(), "A", R"({"id": "A", "libraries": [{"name": "g:a:1"}],
      "arguments": {"jvm": ["a", "b"], "game": ["g1"], "extra": 1},
      "assetIndex": {"id": "5", "url": "https://meta.game.test/5.json"}, "mainClass": "A.Main", "jar": "A"})");
  test::write_version_record(dir.path(), "B", R"({"id": "B", "inheritsFrom": "A", "libraries": [{"name": "g:b:1"}],
      "arguments": {"jvm": ["c"]}, "assetIndex": {"id": "6"}, "mainClass": "B.Main"})");
  // A "libraries" value that is not a list adds nothing and does not erase the inherited entries.
  test::write_version_record(dir.path(), "C", R"({"id": "C", "inheritsFrom": "B", "libraries": "none",
      "mainClass": "C.Main"})");
  auto merged = load_version_json(dir.path(), "C");
  ASSERT_TRUE(merged.has_value()) << merged.error();
  EXPECT_EQ(json::to_compact(*merged),
            R"({"arguments":{"extra":1,"game":["g1"],"jvm":["a","b","c"]},)"
            R"("assetIndex":{"id":"6","url":"https://meta.game.test/5.json"},"id":"C","inheritsFrom":"B","jar":"A",)"
            R"("libraries":[{"name":"g:a:1"},{"name":"g:b:1"}],"mainClass":"C.Main"})");
}

// Loading stops at the first id it meets again. Starting at A the walk goes A, B, A and reports A;
// a record that names itself is caught at its second visit.
TEST(LoadVersionJson, NamesTheIdMetTwiceAndEachUnreadableFile) {
  test::TempDir dir;
  test::write_version_record(dir.path(), "A", R"({"inheritsFrom": "B"})");
  test::write_version_record(dir.path(), "B", R"({"inheritsFrom": "A"})");
  test::write_version_record(dir.path(), "self", R"({"inheritsFrom": "self"})");
  test::write_version_record(dir.path(), "bad", R"({"inheritsFrom": )");
  // The byte 0xE9 followed by a quote is not valid UTF-8, so this fails while reading, ahead of
  // the JSON parser, and gets the read message.
  test::write_version_record(dir.path(), "latin1", "{\"id\": \"caf\xe9\"}");
  // The error names the parent's absent file, not the record that asked for it.
  test::write_version_record(dir.path(), "orphan", R"({"inheritsFrom": "gone"})");
  // Rebuilds the path with the id used twice, as folder and as file name.
  const auto file = [&](std::string_view id) {
    return (dir.path() / "versions" / std::string(id) / (std::string(id) + ".json")).string();
  };
  struct Case {
    std::string id;
    std::string error;
  };
  const Case cases[] = {
      {"A", "Cycle détecté dans la chaîne inheritsFrom: A"},
      {"self", "Cycle détecté dans la chaîne inheritsFrom: self"},
      {"bad", "JSON invalide: " + file("bad")},
      {"latin1", "Lecture du version JSON impossible: " + file("latin1")},
      {"orphan", "Lecture du version JSON impossible: " + file("gone")},
  };
  for (const auto& c : cases) {
    auto loaded = load_version_json(dir.path(), c.id);
    ASSERT_FALSE(loaded.has_value()) << c.id;
    EXPECT_EQ(loaded.error(), c.error);
  }
}

// An empty child list means "nothing to add", not "clear the parent's".
TEST(MergeVersionJson, ChildWithoutListsKeepsTheParents) {
  const auto parent = parse(R"({"libraries": [1, 2], "arguments": {"jvm": ["a"], "game": ["b"]}})");
  EXPECT_EQ(json::to_compact(merge_version_json(parent, parse(R"({"libraries": [], "arguments": {"jvm": []}})"))),
            R"({"arguments":{"game":["b"],"jvm":["a"]},"libraries":[1,2]})");
  // With no parent the empty jvm list is dropped, but the arguments object that held it remains.
  EXPECT_EQ(json::to_compact(merge_version_json(parse("{}"), parse(R"({"arguments": {"jvm": []}})"))),
            R"({"arguments":{}})");
  // Anything that is not an object merges as an empty one.
  EXPECT_EQ(json::to_compact(merge_version_json(parse("[1]"), parse("7"))), "{}");
}

// Rules are checked against passed values, so one table serves both systems. The Linux column
// takes the host's own values and so relies on a Linux host.
TEST(RulesAllow, OneTableForWindowsAndLinuxValues) {
  const auto& windows = windows_launch_platform();
  const auto& linux = host_launch_platform();
  struct Case {
    const char* entry;
    bool on_windows;
    bool on_linux;
  };
  // No rule list means allowed, an empty list means refused. A rule that does not match changes
  // nothing: allow followed by disallow for osx stays allowed on both. Rules asking for features
  // do not match here, whatever their action. The arch names x86_64 and x64 are interchangeable,
  // system names are case-sensitive, and a version pattern has no effect. A missing action counts
  // as allow, an unknown one does not; a name that is not a string sets no condition.
  const Case cases[] = {
      {R"({"name": "x"})", true, true},
      {R"("text")", true, true},
      {R"({"rules": "x"})", true, true},
      {R"({"rules": []})", false, false},
      {R"({"rules": [{"action": "allow"}, {"action": "disallow", "os": {"name": "osx"}}]})", true, true},
      {R"({"rules": [{"action": "allow", "os": {"name": "linux"}}]})", false, true},
      {R"({"rules": [{"action": "allow", "os": {"name": "windows", "version": "^10\\."}}]})", true, false},
      {R"({"rules": [{"action": "allow", "features": {"is_demo_user": true}}]})", false, false},
      {R"({"rules": [{"action": "allow"}, {"action": "disallow", "features": {"x": true}}]})", true, true},
      {R"({"rules": [{"action": "allow", "os": {"arch": "x86"}}]})", false, false},
      {R"({"rules": [{"action": "allow", "os": {"arch": "x86_64"}}]})", true, true},
      {R"({"rules": [{"action": "allow", "os": {"arch": "x64"}}]})", true, true},
      {R"({"rules": [{"action": "allow", "os": {"name": "Windows"}}]})", false, false},
      {R"({"rules": [{"os": {}}]})", true, true},
      {R"({"rules": [{"action": "allow", "os": {"name": 3}}]})", true, true},
      {R"({"rules": [{"action": "maybe"}]})", false, false},
      {R"({"rules": [7]})", true, true},
  };
  for (const auto& c : cases) {
    const auto entry = parse(c.entry);
    EXPECT_EQ(rules_allow(entry, windows.os, windows.arch), c.on_windows) << c.entry;
    EXPECT_EQ(rules_allow(entry, linux.os, linux.arch), c.on_linux) << c.entry;
  }
}

// The new form keeps separate game and jvm lists with optional rules; the old form is one string
// for the game.
TEST(VersionArguments, NewFormFiltersAndOldFormSplitsGameArgumentsOnly) {
  // Plain strings pass, a list under "value" is flattened, and the numbers 5 and 3 are dropped.
  // The resolution entry depends on a feature, so both systems lose it.
  const auto record = parse(R"({"arguments": {"game": ["--a", {"rules": [{"action": "allow",
      "features": {"has_custom_resolution": true}}], "value": ["--width", "${resolution_width}"]},
      {"rules": [{"action": "allow", "os": {"name": "linux"}}], "value": ["--l", 5, "x"]}, 3]}})");
  EXPECT_THAT(version_arguments(record, "game", "linux", "x86_64"), ElementsAre("--a", "--l", "x"));
  EXPECT_THAT(version_arguments(record, "game", "windows", "x64"), ElementsAre("--a"));
  EXPECT_TRUE(version_arguments(record, "jvm", "linux", "x86_64").empty());
  // The double spaces must not produce empty arguments, and placeholders come through unreplaced.
  const auto old = parse(R"({"minecraftArguments": "--username  ${auth_player_name} --version  x"})");
  EXPECT_THAT(version_arguments(old, "game", "linux", "x86_64"), ElementsAre("--username", "${auth_player_name}",
                                                                             "--version", "x"));
  EXPECT_TRUE(version_arguments(old, "jvm", "linux", "x86_64").empty());
}

// The id counts when it is a string, even an empty one. The number 5 is not, so the lookup moves
// on to "assets", and with neither present it ends at "legacy".
TEST(AssetIndexId, FallsBackToAssetsThenLegacy) {
  EXPECT_EQ(asset_index_id(parse(R"({"assetIndex": {"id": "5"}, "assets": "4"})")), "5");
  EXPECT_EQ(asset_index_id(parse(R"({"assetIndex": {"id": 5}, "assets": "4"})")), "4");
  EXPECT_EQ(asset_index_id(parse(R"({"assetIndex": {"id": ""}})")), "");
  EXPECT_EQ(asset_index_id(parse("{}")), "legacy");
}

// Dots in the group become folders, then artifact and version follow, and the file name repeats
// both plus an optional classifier.
TEST(MavenCoordinatePath, BuildsTheMavenLayout) {
  EXPECT_EQ(maven_coordinate_path("org.lwjgl:lwjgl:3.3.1:natives-windows"),
            "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar");
  // An empty classifier adds no trailing hyphen.
  EXPECT_EQ(maven_coordinate_path("a.b:c:1:"), "a/b/c/1/c-1.jar");
  // Parts after the fourth are ignored.
  EXPECT_EQ(maven_coordinate_path("a:b:1:x:y"), "a/b/1/b-1-x.jar");
  // Without a version there is no path to build.
  EXPECT_EQ(maven_coordinate_path("a:b"), std::nullopt);
}

// An explicit download path wins over the one derived from the name. Entries with natives, or
// whose rules refuse the system, are left out silently, whereas one that applies but yields no
// path fails the whole call.
TEST(ResolveLibraryPaths, SkipsNativesAndRefusesAnUnresolvableEntry) {
  const auto record = parse(R"({"libraries": [
      {"name": "a:b:1", "downloads": {"artifact": {"path": "x/y.jar"}}},
      {"name": "c:d:2"},
      {"name": "n:n:1", "natives": {"linux": "natives-linux"}},
      {"name": "w:w:1", "rules": [{"action": "allow", "os": {"name": "windows"}}]}]})");
  auto linux = resolve_library_paths(record, "linux", "x86_64");
  ASSERT_TRUE(linux.has_value());
  EXPECT_THAT(*linux, ElementsAre("x/y.jar", "c/d/2/d-2.jar"));
  auto windows = resolve_library_paths(record, "windows", "x64");
  ASSERT_TRUE(windows.has_value());
  EXPECT_THAT(*windows, ElementsAre("x/y.jar", "c/d/2/d-2.jar", "w/w/1/w-1.jar"));

  auto bad = resolve_library_paths(parse(R"({"libraries": [{"name": "a:b"}, {}]})"), "linux", "x86_64");
  ASSERT_FALSE(bad.has_value());
  // The error quotes the first bad entry, "a:b"; the empty object after it is not reached.
  EXPECT_EQ(bad.error(), R"(Bibliothèque non résolvable (ni `downloads.artifact.path` ni `name` Maven): {"name":"a:b"})");
  EXPECT_FALSE(resolve_library_paths(parse(R"({"libraries": [{}]})"), "linux", "x86_64").has_value());
}

// Entries are compared by the file they lead to, not by spelling, so a jar reached through a
// linked folder is not put on the classpath twice.
TEST(ExistingClasspathEntries, OneFileReachedTwiceGivesOneEntry) {
  test::TempDir dir;
  dir.write_file("libraries/a/a.jar", "a");
  dir.write_file("libraries/b/b.jar", "b");
  std::filesystem::create_directory_symlink(dir / "libraries/a", dir / "libraries/link");
  const auto entries =
      existing_classpath_entries({"a/a.jar", "b/b.jar", "link/a.jar", "a/a.jar", "gone/x.jar", "gone/x.jar"},
                                 dir / "libraries");
  // The first spelling is kept, in the order given.
  EXPECT_THAT(entries.present, ElementsAre(dir / "libraries/a/a.jar", dir / "libraries/b/b.jar"));
  // Absent paths are reported once as well, though there is no file to compare.
  EXPECT_THAT(entries.missing, ElementsAre(dir / "libraries/gone/x.jar"));
}

// Cut at its NUL the path would name a.jar, which is there: it names no library.
TEST(ExistingClasspathEntries, APathHoldingANulIsMissing) {
  test::TempDir dir;
  dir.write_file("libraries/a/a.jar", "a");
  // The explicit length, 7 + 1 + 4 = 12, keeps the NUL inside; without it the string would end at
  // "a/a.jar".
  const std::string relative("a/a.jar\0.jar", 12);
  const auto entries = existing_classpath_entries({relative, relative}, dir / "libraries");
  EXPECT_THAT(entries.present, ::testing::IsEmpty());
  EXPECT_THAT(entries.missing, ElementsAre(dir / "libraries" / relative));
}

// The mere presence of "natives" counts, even as an empty object, once the entry's rules allow the
// system.
TEST(VersionHasNatives, OnlyNativeEntriesThatApply) {
  const auto record = parse(R"({"libraries": [{"name": "a", "natives": {}, "rules": [{"action": "allow",
      "os": {"name": "windows"}}]}]})");
  EXPECT_TRUE(version_has_windows_natives(record, "windows", "x64"));
  EXPECT_FALSE(version_has_windows_natives(record, "linux", "x86_64"));
  EXPECT_FALSE(version_has_windows_natives(parse(R"({"libraries": [{"name": "a"}]})"), "linux", "x86_64"));
}

}  // namespace
}  // namespace orvex::launch
