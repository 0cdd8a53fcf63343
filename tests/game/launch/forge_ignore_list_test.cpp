// The Forge plan's "-DignoreList=" names the main jar, checked on Forge 47.2.0's own profile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/launch/launch_plan.hpp"
#include "game/launch/launch_platform.hpp"
#include "game/launch/placeholders.hpp"
#include "game/launch/version_records.hpp"
#include "support/launch_install.hpp"
#include "support/temp_dir.hpp"

namespace orvex::launch {
namespace {

namespace fs = std::filesystem;

// The version folder, the record's file name, the launch version id and the natives folder are all
// built from this one string, and the profile's own list holds it with ".jar" added.
constexpr std::string_view kForgeId = "1.20.1-forge-47.2.0";
// The installer's record as published, and the game's 1.20.1 record it inherits from.
const fs::path kRecords = fs::path(ORVEX_TEST_FIXTURES_DIR) / "launch";

// An entry covers the jar when the jar's file name starts with it, not the other way round. "1.20"
// covers "1.20.1.jar", so that list comes back as given. "1.20.1-forge-47.2.0.jar" shares only its
// first letters with "1.20.1.jar", so the jar is appended.
TEST(IgnoreListWithMainJar, AppendsTheJarOnlyWhenNoEntryIsAPrefixOfIt) {
  struct Case {
    const char* argument;
    const char* jar;
    const char* expected;
  };
  // The comparison keeps case: "ASM" does not cover "asm-9.5.jar". After "asm," the result has one
  // comma, not two, because the empty last entry is gone before the jar is added. The last two
  // rows are other options and come back unchanged; "-DignoreListing=" shows that the option name
  // is matched up to its equals sign.
  const Case cases[] = {
      {"-DignoreList=asm,forge-,1.20.1-forge-47.2.0.jar", "1.20.1.jar",
       "-DignoreList=asm,forge-,1.20.1-forge-47.2.0.jar,1.20.1.jar"},
      {"-DignoreList=asm,1.20.1-forge-47.2.0.jar", "1.20.1-forge-47.2.0.jar",
       "-DignoreList=asm,1.20.1-forge-47.2.0.jar"},
      {"-DignoreList=asm,forge-", "forge-1.20.1.jar", "-DignoreList=asm,forge-"},
      {"-DignoreList=1.20", "1.20.1.jar", "-DignoreList=1.20"},
      // Split as the loader splits it: a trailing empty entry is dropped, a leading one matches all.
      {"-DignoreList=asm,", "1.20.1.jar", "-DignoreList=asm,1.20.1.jar"},
      {"-DignoreList=,asm", "1.20.1.jar", "-DignoreList=,asm"},
      {"-DignoreList=", "1.20.1.jar", "-DignoreList="},
      {"-DignoreList=ASM", "asm-9.5.jar", "-DignoreList=ASM,asm-9.5.jar"},
      {"-DmergeModules=jna-5.10.0.jar", "1.20.1.jar", "-DmergeModules=jna-5.10.0.jar"},
      {"-DignoreListing=asm", "1.20.1.jar", "-DignoreListing=asm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ignore_list_with_main_jar(c.argument, c.jar), c.expected) << c.argument << " / " << c.jar;
  }
}

TEST(ForgeIgnoreList, TheRealForgeProfileGetsTheInheritedClientJar) {
  test::TempDir dir;
  const auto root = dir / "install";
  // Both records are laid out as versions/<id>/<id>.json. Forge's record alone is not enough,
  // since it inherits from the game's.
  for (const std::string_view id : {std::string_view("1.20.1"), kForgeId}) {
    const auto record = root / "versions" / std::string(id) / (std::string(id) + ".json");
    fs::create_directories(record.parent_path());
    fs::copy_file(kRecords / (std::string(id) + ".json"), record);
  }
  // The very bytes Forge's installer carries (and the digest Mojang serves for 1.20.1).
  EXPECT_EQ(test::sha1_hex_of(test::read_whole_file(root / "versions" / std::string(kForgeId) /
                                                    (std::string(kForgeId) + ".json"))),
            "37b8c8430e62da2a83eeefef8e7bd81b88fdac3e");
  EXPECT_EQ(test::sha1_hex_of(test::read_whole_file(root / "versions/1.20.1/1.20.1.json")),
            "5c514bc04b05435dbd00ca2d35ecd1d1e9e4d8fe");

  auto record = load_version_json(root, kForgeId);
  ASSERT_TRUE(record.has_value()) << record.error();
  const auto& platform = host_launch_platform();
  const auto libraries = resolve_library_paths(*record, platform.os, platform.arch);
  ASSERT_TRUE(libraries.has_value()) << libraries.error();
  // Empty files stand at each library path and at the client jar's. The build further down has to
  // succeed with them, so the test needs no real jar content.
  for (const auto& relative : *libraries) test::write_file_with_parents(root / "libraries" / relative, "");
  test::write_file_with_parents(root / "versions/1.20.1/1.20.1.jar", "");

  records::ModpackManifest manifest;
  manifest.modLoader.type = "forge";
  manifest.launch.versionId = std::string(kForgeId);
  records::AuthState auth;
  auth.mode = "offline";
  const auto placeholders =
      build_placeholder_map(manifest, auth,
                            {root, root / "assets", asset_index_id(*record), root / "libraries",
                             root / "versions" / std::string(kForgeId) / "natives", std::string(kForgeId)});
  // The loader is chosen from the manifest's "forge" type set above, so the plan goes through the
  // same selection as a launch.
  const auto profile = select_mod_loader(manifest);
  auto plan = profile->build({root, manifest, *record, placeholders, platform});
  ASSERT_TRUE(plan.has_value()) << plan.error().full_text();

  // The client jar keeps the name of the inherited version, which is why the profile's own
  // "1.20.1-forge-47.2.0.jar" entry cannot cover it.
  EXPECT_EQ(plan->class_path.back(), root / "versions/1.20.1/1.20.1.jar");
  const auto ignore = std::find_if(plan->jvm_args.begin(), plan->jvm_args.end(),
                                   [](const std::string& arg) { return arg.starts_with("-DignoreList="); });
  // This has to stop the test on failure, as the next check dereferences the iterator.
  ASSERT_NE(ignore, plan->jvm_args.end());
  // Neither "forge-" nor any other entry of the profile begins "1.20.1.jar", so the name is added
  // once, at the end, and the earlier entries keep their order.
  EXPECT_EQ(*ignore,
            "-DignoreList=bootstraplauncher,securejarhandler,asm-commons,asm-util,asm-analysis,asm-tree,asm,"
            "JarJarFileSystems,client-extra,fmlcore,javafmllanguage,lowcodelanguage,mclanguage,forge-,"
            "1.20.1-forge-47.2.0.jar,1.20.1.jar");
  // The argument is rewritten where it stood. A second one beside it would also satisfy the search
  // above, which stops at the first match.
  EXPECT_EQ(std::count_if(plan->jvm_args.begin(), plan->jvm_args.end(),
                          [](const std::string& arg) { return arg.starts_with("-DignoreList="); }),
            1);
  // The rest of the profile's JVM arguments are as the profile wrote them.
  EXPECT_THAT(plan->jvm_args, ::testing::Contains("-DmergeModules=jna-5.10.0.jar,jna-platform-5.10.0.jar"));
  EXPECT_THAT(plan->jvm_args, ::testing::Contains("ALL-MODULE-PATH"));
}

}  // namespace
}  // namespace orvex::launch
