/*
 * Checks how build_game_command_line merges a launch plan, the modpack manifest, the player's
 * profile and the request's extra arguments into one JVM and game command line. The fixture holds
 * these inputs as members; a test changes the members it is about, builds the line and looks at
 * the result and at the captured log. The tests cover heap sizes, the classpath option, the order
 * of the argument lists and the automatic server join. The machine's memory enters as a callable,
 * so the results do not depend on the host.
 */
#include "game/launch/game_command_line.hpp"
#include "game/launch/system_memory.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/manifest_signer.hpp"

namespace orvex::launch {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// The inputs are plain members so that one test can change them between builds; GoogleTest makes a
// new fixture for each test, so no change leaks into the next.
class GameCommandLineTest : public ::testing::Test {
 protected:
  GameCommandLineTest() {
    // The server address that later tests expect, play.orvex.test:25565, is not set by them: it
    // comes with this parsed manifest.
    manifest_ = *records::parse_modpack_manifest(test::manifest_text());
    plan_.main_class = "cpw.mods.bootstraplauncher.BootstrapLauncher";
    // Two entries, so that both their order and the separator show in the joined classpath.
    plan_.class_path = {"/i/libraries/a.jar", "/i/versions/1.20.1/1.20.1.jar"};
    plan_.jvm_args = {"-DlibraryDirectory=/i/libraries"};
    plan_.game_args = {"--username", "Steve"};
    plan_.natives_dir = "/i/versions/1.20.1-forge-47.4.20/natives";
  }

  // The separator is fixed to ':' so the expected text is the same on each host. The total
  // defaults to 0 because the tests that use this helper request a maximum and turn the preset
  // off.
  GameCommandLine build(std::optional<std::uint32_t> min, std::optional<std::uint32_t> max, bool optimized,
                        std::uint64_t total = 0) {
    return build_game_command_line({plan_, manifest_, profile_, min, max, extra_, optimized,
                                    [total] { return total; }, ':'});
  }

  records::ModpackManifest manifest_;
  records::LaunchProfile profile_;
  std::vector<std::string> extra_;
  LaunchPlan plan_;
};

// With the preset on and no requested maximum, the maximum is half of the machine's memory, capped
// at 8192 MB: 12288 gives 6144, 16384 gives 8192, and 32768 would give 16384 but stays at 8192.
TEST_F(GameCommandLineTest, HeapSizes) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> min;
    std::optional<std::uint32_t> max;
    bool optimized;
    std::uint64_t total;
    std::uint32_t manifest_min;
    std::uint32_t expect_min;
    std::uint32_t expect_max;
    std::vector<std::string> logged;
  };
  // A minimum above the maximum is lowered to it, as in 6144 against 4096. Only the requested
  // minimum earns a log line; the manifest's is lowered silently. Requested values win over both
  // the manifest's and the automatic ones.
  const Case cases[] = {
      {"16 GiB", {}, {}, true, 16384, 2048, 2048, 8192,
       {"RAM auto: -Xmx8192M (RAM système détectée: 16384 MB)", "Optimisations JVM actives (preset G1 client modded)."}},
      {"12 GiB", {}, {}, true, 12288, 2048, 2048, 6144,
       {"RAM auto: -Xmx6144M (RAM système détectée: 12288 MB)", "Optimisations JVM actives (preset G1 client modded)."}},
      {"8 GiB", {}, {}, true, 8192, 2048, 2048, 4096,
       {"RAM auto: -Xmx4096M (RAM système détectée: 8192 MB)", "Optimisations JVM actives (preset G1 client modded)."}},
      {"32 GiB", {}, {}, true, 32768, 2048, 2048, 8192,
       {"RAM auto: -Xmx8192M (RAM système détectée: 32768 MB)", "Optimisations JVM actives (preset G1 client modded)."}},
      {"requested minimum above the maximum", 6144, 4096, false, 0, 2048, 4096, 4096,
       {"RAM min (6144 MB) > RAM max (4096 MB): -Xms ramené à 4096 MB."}},
      {"manifest minimum above the maximum", {}, 4096, false, 0, 6144, 4096, 4096, {}},
      {"manifest values", {}, {}, false, 0, 1024, 1024, 4096, {}},
      {"requested values", 512, 3000, true, 0, 2048, 512, 3000,
       {"Optimisations JVM actives (preset G1 client modded)."}},
  };
  for (const auto& c : cases) {
    manifest_.launch.minMemoryMb = c.manifest_min;
    test::LogCapture capture;
    bool read_total = false;
    // The builder is called directly instead of through build(), because the callable must also
    // note whether it was asked.
    const auto line = build_game_command_line({plan_, manifest_, profile_, c.min, c.max, extra_, c.optimized,
                                               [&] {
                                                 read_total = true;
                                                 return c.total;
                                               },
                                               ':'});
    EXPECT_EQ(line.min_memory_mb, c.expect_min) << c.what;
    EXPECT_EQ(line.max_memory_mb, c.expect_max) << c.what;
    EXPECT_THAT(line.jvm_args, Contains(fmt::format("-Xms{}M", c.expect_min))) << c.what;
    EXPECT_THAT(line.jvm_args, Contains(fmt::format("-Xmx{}M", c.expect_max))) << c.what;
    // The machine's memory is read only when it decides something: preset on and no requested
    // maximum.
    EXPECT_EQ(read_total, c.optimized && !c.max) << c.what;
    std::vector<std::string> logged;
    for (const auto& r : capture.records()) {
      // The manifest has a server, so these builds also log the automatic join under the same
      // target. Those lines are left out, and the rest must match the row exactly and in order.
      if (r.target == "orvex_ulmar_launcher_lib::launch::orchestrator" && !r.message.starts_with("QuickPlay")) {
        logged.push_back(r.message);
      }
    }
    EXPECT_EQ(logged, c.logged) << c.what;
  }
}

// The user lists follow each other as manifest, profile, request. Order matters because the JVM
// lets the last of several equal -D options win, which gives the request the final word over the
// other two.
TEST_F(GameCommandLineTest, ClasspathOptionOnlyWhenAbsentAndUserListsInOrder) {
  manifest_.launch.jvmArgs = {"-Dfrom=manifest"};
  profile_.jvmArgs = {"-Dfrom=profile"};
  extra_ = {"-Dfrom=request", "${classpath}"};
  auto line = build({}, 4096, false);
  EXPECT_THAT(line.jvm_args, Contains("-cp"));
  const auto cp = std::find(line.jvm_args.begin(), line.jvm_args.end(), "-cp");
  EXPECT_EQ(*std::next(cp), "/i/libraries/a.jar:/i/versions/1.20.1/1.20.1.jar");
  const auto at = [&](std::string_view a) { return std::find(line.jvm_args.begin(), line.jvm_args.end(), a); };
  EXPECT_LT(at("-Dfrom=manifest"), at("-Dfrom=profile"));
  EXPECT_LT(at("-Dfrom=profile"), at("-Dfrom=request"));
  EXPECT_THAT(line.jvm_args, Contains("${classpath}"));  // user texts are not substituted
  EXPECT_THAT(line.jvm_args, Contains("-Djava.library.path=/i/versions/1.20.1-forge-47.4.20/natives"));
  // The stack size comes after the user lists, and it is there although the preset is off.
  EXPECT_EQ(line.jvm_args.back(), "-Xss5M");
  EXPECT_EQ(line.main_class, plan_.main_class);

  // The long spelling "-classpath" in the plan counts as present too, so no second classpath is
  // added.
  plan_.jvm_args = {"-classpath", "given"};
  line = build({}, 4096, false);
  EXPECT_THAT(line.jvm_args, Not(Contains("-cp")));
  // With no classpath entries the option is left out entirely; a bare "-cp" would swallow the next
  // argument as its value.
  plan_.jvm_args = {};
  plan_.class_path = {};
  line = build({}, 4096, false);
  EXPECT_THAT(line.jvm_args, Not(Contains("-cp")));
}

TEST_F(GameCommandLineTest, GameArgumentsAndTheServerJoin) {
  struct Case {
    std::vector<std::string> plan;
    std::vector<std::string> manifest;
    std::vector<std::string> profile;
    std::vector<std::string> expected;
  };
  // "--demo" is dropped from both user lists, but only as a whole word, so "--demo=true" stays. A
  // quick play argument already given, even the bare "--quickPlay", suppresses the automatic join.
  // Placeholders pass through as written, in the plan's list as well.
  const Case cases[] = {
      {{"--username", "Steve"}, {"--demo"}, {"--demo", "--demo=true"},
       {"--username", "Steve", "--demo=true", "--quickPlayMultiplayer", "play.orvex.test:25565"}},
      {{}, {"--quickPlaySingleplayer", "w"}, {}, {"--quickPlaySingleplayer", "w"}},
      {{}, {}, {"--quickPlay"}, {"--quickPlay"}},
      {{"${auth_player_name}"}, {"${x}"}, {}, {"${auth_player_name}", "${x}", "--quickPlayMultiplayer", "play.orvex.test:25565"}},
  };
  for (const auto& c : cases) {
    plan_.game_args = c.plan;
    manifest_.launch.gameArgs = c.manifest;
    profile_.minecraftArgs = c.profile;
    test::LogCapture capture;
    EXPECT_EQ(build({}, 4096, false).game_args, c.expected);
    // The join is logged exactly when it was added, which shows as the option in the last place
    // but one. The size test comes first because the one-argument row would otherwise index below
    // zero.
    EXPECT_EQ(capture.contains("QuickPlay: connexion automatique vers play.orvex.test:25565"),
              c.expected.size() > 1 && c.expected[c.expected.size() - 2] == "--quickPlayMultiplayer");
  }
  // An empty host does not suppress the join: host and port are still put together, giving
  // ":25566".
  manifest_.server.host = "";
  manifest_.server.port = 25566;
  plan_.game_args = {};
  manifest_.launch.gameArgs = {};
  profile_.minecraftArgs = {};
  EXPECT_THAT(build({}, 4096, false).game_args, ElementsAre("--quickPlayMultiplayer", ":25566"));
}

// The real figure differs between machines, so only a reading above zero can be required.
TEST(TotalMemoryMb, TheMachineReportsSomeMemory) { EXPECT_GT(total_memory_mb(), 0u); }

}  // namespace
}  // namespace orvex::launch
