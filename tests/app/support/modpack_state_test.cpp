// The modpack summary of a report: the exact summary of a fixture install, what is copied beside
// it, what links hide, and the walk's failures.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "app/support/modpack_state.hpp"
#include "base/platform/platform_identity.hpp"
#include "orvex/build_settings.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvex::platform::FakeClock;
using orvex::platform::fixed_env;
using orvex::platform::platform_identity;
using orvex::support::collect_modpack_state;
using orvex::support::count_files_recursive;
using orvex::support::FileCount;
using orvex::test::read_whole_file;
using orvex::test::TempDir;

// 2025-03-01 08:00:00.500 UTC; the half second shows that the summary keeps milliseconds.
const auto kReportTime = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + 8h + 500ms;

// A set, because directory iteration has no fixed order and the comparison should not depend on
// it.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// One install holds every kind of file the collector treats differently, so the expected totals
// change with any file added here. The 10 files under "current" make 59 bytes: 19 and 24 for the
// two manifests, 3 for the jar, 5 for the asset, 2 and 1 for the hs_err logs, 1 for each of the
// three crash reports and 2 for options.txt.
TEST(ModpackState, SummaryOfAnInstall) {
  TempDir dir;
  const fs::path data = dir.make_dir("data");
  const fs::path v = dir.make_dir("data/modpacks/my pack/current");
  dir.write_file("data/modpacks/my pack/current/.orvex-manifest.json", R"({"version":"1.0.0"})");
  dir.write_file("data/modpacks/my pack/current/manifest.json", R"({"id":"p","token":"abc"})");
  dir.write_file("data/modpacks/my pack/current/mods/a.jar", "abc");
  dir.write_file("data/modpacks/my pack/current/assets/objects/ab/abcd", "12345");
  dir.write_file("data/modpacks/my pack/current/hs_err_pid123.log", "x\n");
  dir.write_file("data/modpacks/my pack/current/hs_err_pid.log", "y");
  dir.write_file("data/modpacks/my pack/current/crash-reports/crash-1.txt", "c");
  dir.write_file("data/modpacks/my pack/current/crash-reports/CRASH.TXT", "C");
  dir.write_file("data/modpacks/my pack/current/crash-reports/x.log", "l");
  dir.write_file("data/modpacks/my pack/current/options.txt", "ok");
  dir.write_file("data/modpacks/readme.txt", "not a pack");
  // Links are neither packs, versions nor counted files.
  fs::create_directory_symlink(dir / "data/modpacks/my pack", dir / "data/modpacks/linked");
  fs::create_directory_symlink(v, dir / "data/modpacks/my pack/v-link");
  // Followed, this link would make the mods count 2 files and 6 bytes instead of 1 and 3.
  fs::create_symlink(v / "mods/a.jar", v / "mods/link.jar");
  const fs::path staging = dir.make_dir("staging");

  const FakeClock clock(kReportTime);
  // The data folder is given as a root, which is why the pack's path in the summary begins with
  // <ORVEX_PATH> and not with the temporary folder.
  const std::vector<fs::path> roots = {data};
  ASSERT_TRUE(collect_modpack_state(data, staging, roots, clock, fixed_env({})));

  // The whole text is compared, so key order, indentation and the missing final newline all count.
  // Doubled braces are fmt's escape for single ones; architecture, version and system are filled
  // in from the build so that the test holds on each platform.
  EXPECT_EQ(read_whole_file(staging / "modpack-state.json"),
            fmt::format(R"({{
  "arch": "{}",
  "generatedAt": "2025-03-01T08:00:00.500+00:00",
  "launcherVersion": "{}",
  "modpacksDirExists": true,
  "packs": [
    {{
      "assetObjects": {{
        "bytes": 5,
        "files": 1
      }},
      "hasLocalInstallManifest": true,
      "hasManifestJson": true,
      "mods": {{
        "bytes": 3,
        "files": 1
      }},
      "path": "<ORVEX_PATH>/modpacks/my pack/current",
      "slug": "my pack",
      "total": {{
        "bytes": 59,
        "files": 10
      }},
      "version": "current"
    }}
  ],
  "platform": "{}"
}})",
                        platform_identity.arch, orvex::build::version, platform_identity.os));
  // The space in the pack's name becomes an underscore in these file names, while the slug in the
  // summary keeps it. CRASH.TXT is counted in the total but not copied, as its extension is in
  // capitals; options.txt is not copied either. An hs_err name without a process number still is.
  EXPECT_EQ(names_in(staging),
            (std::set<std::string>{"modpack-state.json", "modpack-my_pack-current-local-install.json",
                                   "modpack-my_pack-current-manifest.json", "modpack-my_pack-current-hs_err_pid123.log",
                                   "modpack-my_pack-current-hs_err_pid.log", "modpack-my_pack-current-crash-crash-1.txt",
                                   "modpack-my_pack-current-crash-x.log"}));
  // The copy differs from the source in the token's value alone; the other member and the layout
  // stay as written.
  EXPECT_EQ(read_whole_file(staging / "modpack-my_pack-current-manifest.json"), R"({"id":"p","token":"<REDACTED>"})");
}

// A missing folder is a normal state, unlike an unreadable one: the summary is still written, with
// an empty list of packs.
TEST(ModpackState, NoModpacksFolder) {
  TempDir dir;
  const fs::path staging = dir.make_dir("staging");
  const FakeClock clock(kReportTime);
  ASSERT_TRUE(collect_modpack_state(dir.path(), staging, {}, clock, fixed_env({})));
  const std::string summary = read_whole_file(staging / "modpack-state.json");
  EXPECT_THAT(summary, testing::HasSubstr("\"modpacksDirExists\": false,\n  \"packs\": [],\n"));
  EXPECT_EQ(summary.back(), '}');
}

TEST(ModpackState, FailuresOfTheWalk) {
  TempDir dir;
  const FakeClock clock(kReportTime);
  // A file where the modpacks folder should be: nothing is written.
  dir.write_file("a/modpacks", "x");
  const fs::path staging = dir.make_dir("staging");
  auto result = collect_modpack_state(dir / "a", staging, {}, clock, fixed_env({}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Lecture modpacks: Not a directory (os error 20)");
  EXPECT_TRUE(fs::is_empty(staging));

  // The summary's place taken by a folder.
  dir.make_dir("b");
  // With no modpacks folder in "b" the walk itself succeeds, so the error can come only from
  // writing the summary.
  dir.make_dir("staging2/modpack-state.json");
  result = collect_modpack_state(dir / "b", dir / "staging2", {}, clock, fixed_env({}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Ecriture " + (dir / "staging2/modpack-state.json").string() + ": Is a directory (os error 21)");
}

TEST(ModpackState, CountingFiles) {
  TempDir dir;
  dir.write_file("t/a", "12");
  dir.write_file("t/d/e/f", "123");
  dir.make_dir("t/empty");
  fs::create_symlink(dir / "t/a", dir / "t/link");
  fs::create_directory_symlink(dir / "t/d", dir / "t/dlink");
  // Two real files of 2 and 3 bytes. Following the two links would give 4 files and 10 bytes; the
  // empty folder adds nothing.
  EXPECT_EQ(count_files_recursive(dir / "t"), (FileCount{2, 5}));
  // A folder that does not exist counts as zero and is not an error.
  EXPECT_EQ(count_files_recursive(dir / "missing"), (FileCount{0, 0}));
}

}  // namespace
