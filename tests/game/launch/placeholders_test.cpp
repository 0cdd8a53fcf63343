/*
 * Checks how the game's arguments get their values and how they are made fit for the log. A
 * manifest, an account and a set of paths become a map from `${name}` texts to values, and
 * substitution replaces those texts in a single pass that does not look at inserted values again.
 * Redaction then works on the finished arguments and goes by the flag's name, not by the value.
 * One test runs the three steps in a row, because a player name that spells a placeholder could
 * otherwise carry the token past redaction.
 */
#include "game/launch/placeholders.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/manifest_signer.hpp"

namespace orvex::launch {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// gtest's ASSERT macros need a void function, so a parse failure is recorded with EXPECT and an
// empty manifest is returned in place of reading a missing value.
records::ModpackManifest test_manifest() {
  auto manifest = records::parse_modpack_manifest(test::manifest_text("1.4.0"));
  EXPECT_TRUE(manifest.has_value());
  return manifest ? *manifest : records::ModpackManifest{};
}

// The two names differ so that a test can tell which one was chosen. No token, xuid or user type
// is set, which leaves the defaults visible.
records::AuthState account(std::string mode) {
  records::AuthState auth;
  auth.mode = std::move(mode);
  auth.username = "Steve";
  auth.offlineUsername = "OfflineSteve";
  auth.uuid = "uuid-1";
  return auth;
}

// Filled by position: game folder, assets, asset index id, libraries, natives, version name. Four
// of the six are plain folders, so a swap shows up in the map test.
PlaceholderPaths paths() {
  return {"/games/mc", "/install/assets", "5", "/install/libraries", "/install/versions/1.20.1/natives", "1.20.1"};
}

TEST(BuildPlaceholderMap, FillsTheTwentyTwoNames) {
  auto auth = account("microsoft");
  auth.accessToken = "tok";
  const auto map = build_placeholder_map(test_manifest(), auth, paths());
  // The size catches a name added beyond the table, while the table catches one that is missing or
  // has the wrong value.
  EXPECT_EQ(map.size(), 22u);
  const std::pair<const char*, const char*> expected[] = {
      {"${auth_player_name}", "Steve"},
      {"${auth_uuid}", "uuid-1"},
      {"${auth_access_token}", "tok"},
      {"${auth_xuid}", ""},
      {"${clientid}", ""},
      {"${user_type}", "msa"},
      {"${version_name}", "1.20.1"},
      {"${version_type}", "stable"},
      {"${game_directory}", "/games/mc"},
      {"${assets_root}", "/install/assets"},
      {"${game_assets}", "/install/assets"},
      {"${assets_index_name}", "5"},
      {"${library_directory}", "/install/libraries"},
      {"${natives_directory}", "/install/versions/1.20.1/natives"},
      {"${launcher_name}", "Orvex Ulmar Launcher"},
      {"${launcher_version}", "1.4.0"},
      {"${resolution_width}", "854"},
      {"${resolution_height}", "480"},
      {"${quickPlayPath}", "quickPlayPath"},
      {"${quickPlaySingleplayer}", "quickPlaySingleplayer"},
      {"${quickPlayMultiplayer}", "play.orvex.test:25565"},
      {"${quickPlayRealms}", "quickPlayRealms"},
  };
  for (const auto& [key, value] : expected) {
    // at() throws on a missing key, so its presence is asserted first and the failure names the
    // key.
    ASSERT_TRUE(map.contains(key)) << key;
    EXPECT_EQ(map.at(key), value) << key;
  }
}

TEST(BuildPlaceholderMap, AccountModes) {
  struct Case {
    const char* what;
    records::AuthState auth;
    const char* player;
    const char* token;
    const char* xuid;
    const char* user_type;
  };
  auto blank_name = account("microsoft");
  // Ends in a no-break space: a name counts as blank beyond the ASCII blanks too, and the offline
  // name is used.
  blank_name.username = " \t\u00a0";
  auto empty_token = account("microsoft");
  // A token that is present but empty is passed on as empty. The word "offline" stands in when
  // there is no token.
  empty_token.accessToken = "";
  empty_token.xuid = "x1";
  empty_token.userType = "mojang";
  auto custom = account("custom");
  custom.customToken = "ct";
  // Set to show that a custom account takes its customToken and does not fall back on this one.
  custom.accessToken = "ignored";
  auto custom_without = account("custom");
  // The capital M makes it a different mode, so it gets the offline name and token although an
  // access token is set.
  auto other = account("Microsoft");
  other.accessToken = "ignored";
  const Case cases[] = {
      {"blank microsoft name", blank_name, "OfflineSteve", "offline", "", "msa"},
      {"present empty token", empty_token, "Steve", "", "x1", "mojang"},
      {"custom", custom, "OfflineSteve", "ct", "", "legacy"},
      {"custom without token", custom_without, "OfflineSteve", "offline", "", "legacy"},
      {"mode compared exactly", other, "OfflineSteve", "offline", "", "legacy"},
  };
  for (const auto& c : cases) {
    const auto map = build_placeholder_map(test_manifest(), c.auth, paths());
    EXPECT_EQ(map.at("${auth_player_name}"), c.player) << c.what;
    EXPECT_EQ(map.at("${auth_access_token}"), c.token) << c.what;
    EXPECT_EQ(map.at("${auth_xuid}"), c.xuid) << c.what;
    EXPECT_EQ(map.at("${user_type}"), c.user_type) << c.what;
  }
}

TEST(SubstitutePlaceholders, OneScanLeftToRight) {
  PlaceholderMap map;
  insert_placeholder(map, "auth_player_name", "${auth_access_token}");
  insert_placeholder(map, "auth_access_token", "secret-token");
  // Names are accepted bare or already wrapped: this one and the bare `b` below both match in
  // their `${...}` form.
  insert_placeholder(map, "${a}", "${b}");
  insert_placeholder(map, "b", "B");
  insert_placeholder(map, "twice", "${twice}${twice}");
  struct Case {
    const char* in;
    const char* out;
  };
  // An opening that leads to no known name stays as text and the scan goes on behind it. In
  // `${${b}` the first `${` is kept and the `${b}` after it becomes B, giving `${B`. In `$${b}}`
  // the outer `$` and `}` are left over, giving `$B}`.
  const Case cases[] = {
      // A player name that spells another placeholder stays a name: the token never reaches it.
      {"${auth_player_name}", "${auth_access_token}"},
      {"name=${auth_player_name};t=${auth_access_token}", "name=${auth_access_token};t=secret-token"},
      {"${a}", "${b}"},
      {"${twice}", "${twice}${twice}"},
      {"auth_access_token", "auth_access_token"},
      {"${unknown}${b}", "${unknown}B"},
      {"${", "${"},
      {"x${b", "x${b"},
      {"${${b}", "${B"},
      {"${}${b}", "${}B"},
      {"$${b}}", "$B}"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(substitute_placeholders(map, c.in), c.out) << c.in;
  EXPECT_EQ(substitute_placeholders({}, "${b}"), "${b}");
}

TEST(SubstitutePlaceholders, ThePlayerNameSpellingTheTokenLeavesTheLoggedListClean) {
  auto auth = account("microsoft");
  auth.username = "${auth_access_token}";
  auth.accessToken = "secret-token";
  const auto map = build_placeholder_map(test_manifest(), auth, paths());
  const auto args = substitute_all_placeholders(map, {"--username", "${auth_player_name}", "--accessToken",
                                                      "${auth_access_token}"});
  EXPECT_THAT(args, ElementsAre("--username", "${auth_access_token}", "--accessToken", "secret-token"));
  // --username is not a secret flag, so its value is logged as it stands. A second substitution
  // pass would have put the token there.
  for (const auto& shown : redact_game_args(args)) EXPECT_EQ(shown.find("secret-token"), std::string::npos);
}

TEST(RemoveDemoFlag, RemovesOnlyTheExactArgument) {
  // Two equal flags in a row catch a removal that skips the element after the one it erased. Other
  // spellings stay.
  std::vector<std::string> args = {"--demo", "--demo", "--width", "--Demo", "--demo=true"};
  remove_demo_flag(args);
  EXPECT_THAT(args, ElementsAre("--width", "--Demo", "--demo=true"));
}

TEST(RedactGameArgs, HidesTheValuesOfTheSecretFlags) {
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // With a separate value the flag must match exactly, so `--UUID` hides nothing, but the
  // `name=value` form ignores case and leading dashes. The argument after a secret flag is hidden
  // even if it is a flag itself: in `--uuid --xuid v` the `--xuid` is taken as the value and `v`
  // stays. `--uuid=a=b` is cut at the first `=`, and a secret flag at the end has nothing to hide.
  const Case cases[] = {
      {{"--accessToken", "tok", "--demo"}, {"--accessToken", "<REDACTED>", "--demo"}},
      {{"--username", "Steve", "--uuid"}, {"--username", "Steve", "--uuid"}},
      {{"--uuid", "--xuid", "v"}, {"--uuid", "<REDACTED>", "v"}},
      {{"--access_token", "a", "--clientId", "c", "--client_id", "d"},
       {"--access_token", "<REDACTED>", "--clientId", "<REDACTED>", "--client_id", "<REDACTED>"}},
      {{"--client_id=abc", "ACCESS_TOKEN=x", "--ACCESSTOKEN=y", "-accessToken=z"},
       {"--client_id=<REDACTED>", "ACCESS_TOKEN=<REDACTED>", "--ACCESSTOKEN=<REDACTED>", "-accessToken=<REDACTED>"}},
      {{"--access-token=x", "--token=y", "--uuid=a=b"}, {"--access-token=x", "--token=y", "--uuid=<REDACTED>"}},
      {{"--UUID", "x"}, {"--UUID", "x"}},
      {{"--xuid", "2535405290"}, {"--xuid", "<REDACTED>"}},
      {{"--xuid=2535405290", "--XUID=1"}, {"--xuid=<REDACTED>", "--XUID=<REDACTED>"}},
  };
  for (const auto& c : cases) EXPECT_THAT(redact_game_args(c.in), ElementsAreArray(c.out));
}

}  // namespace
}  // namespace orvex::launch
