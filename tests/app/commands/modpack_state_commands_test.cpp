// The two commands as the page calls them: modes, arguments and answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "app/commands/command_table.hpp"
#include "app/commands/dispatcher.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "sync/modpack_state/cached_signed_manifest.hpp"
#include "support/manifest_signer.hpp"
#include "support/command_caller.hpp"
#include "support/temp_dir.hpp"

namespace orvex::commands {
namespace {

// Test bodies compile as classes derived from this one, so protected inheritance is enough for
// them to use the fixture's `app` and `data` directly.
class ModpackStateCommands : public ::testing::Test, protected test::AppFixture {
 protected:
  // This two-argument form hides the base's `call`, so the base version has to be named in full.
  // Both commands go through it with a bound of ten seconds, though one is async and the other
  // sync.
  Answer call(std::string name, std::string_view args) {
    return AppFixture::call(std::move(name), args, {.bound = std::chrono::seconds(10)});
  }
};

TEST_F(ModpackStateCommands, RunInTheirModes) {
  // `find` answers a pointer that the mode checks below dereference, so a missing command must end
  // the test here instead of crashing it.
  ASSERT_NE(application_commands().find("load_cached_signed_manifest"), nullptr);
  ASSERT_NE(application_commands().find("resolve_modpack_install_path"), nullptr);
  EXPECT_EQ(application_commands().find("load_cached_signed_manifest")->mode, Mode::async);
  EXPECT_EQ(application_commands().find("resolve_modpack_install_path")->mode, Mode::sync);
}

TEST_F(ModpackStateCommands, AnswerValuesAndErrorTexts) {
  // The signed text is kept whole because the success row compares it with `manifestRaw`,
  // character for character.
  const std::string raw = test::ManifestSigner::fixture().sign(test::manifest_text());
  // The table below depends on this write: the cache now holds a manifest for linux, which makes
  // the linux row succeed and the windows row name linux in its refusal.
  ASSERT_TRUE(modpack_state::write_cached_signed_manifest(app->data_dir(), "linux", raw));
  // Nothing in this test creates the folder. What the rows vary is the last component: a path
  // ending in `current` is accepted, while the same path with `/x` added is refused.
  const std::string current = (data / "modpacks" / "ulmar" / "current").string();

  struct Case {
    const char* command;
    std::string args;
    std::string error;  // empty: success
  };
  // For each command the rows go from a badly shaped call to a good one. The first resolve row
  // puts `preferredPath` at the top level, so the missing key reported is `request`. The second
  // has `request` but no `version`, so the text changes from a missing key to a missing field.
  // Doubled braces are fmt's escape for the literal braces of the JSON.
  const Case cases[] = {
      {"load_cached_signed_manifest", "{}",
       "invalid args `platform` for command `load_cached_signed_manifest`: command load_cached_signed_manifest missing "
       "required key platform"},
      {"load_cached_signed_manifest", R"({"platform": 3})",
       "invalid args `platform` for command `load_cached_signed_manifest`: invalid type: integer `3`, expected a "
       "string"},
      {"load_cached_signed_manifest", R"({"platform": "windows"})",
       "Manifest local signé prévu pour linux, aucun fichier compatible windows."},
      {"load_cached_signed_manifest", R"({"platform": "linux"})", ""},
      {"resolve_modpack_install_path", fmt::format(R"({{"preferredPath": "{}"}})", current),
       "invalid args `request` for command `resolve_modpack_install_path`: command resolve_modpack_install_path "
       "missing required key request"},
      {"resolve_modpack_install_path",
       fmt::format(R"({{"request": {{"preferredPath": "{}", "manifestId": "pack-1"}}}})", current),
       "invalid args `request` for command `resolve_modpack_install_path`: missing field `version`"},
      {"resolve_modpack_install_path",
       fmt::format(R"({{"request": {{"preferredPath": "{}/x", "manifestId": "pack-1", "version": "1"}}}})", current),
       "Chemin modpack stable invalide : composant current attendu."},
      {"resolve_modpack_install_path",
       fmt::format(R"({{"request": {{"preferredPath": "{}", "manifestId": "pack-1", "version": "1"}}}})", current), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    const Answer answer = call(c.command, c.args);
    if (!c.error.empty()) {
      // The error may be read only once the answer is known to hold no value, hence ASSERT and not
      // EXPECT.
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), c.error);
      continue;
    }
    ASSERT_TRUE(answer) << answer.error();
    // Comparing two `const char*` would compare addresses; the string_view makes it compare the
    // text.
    if (std::string_view(c.command) == "resolve_modpack_install_path") {
      EXPECT_EQ(json::to_compact(*answer), fmt::format("\"{}\"", current));
    } else {
      // The field lookups below dereference what `find` gives them, so the answer must be an
      // object before they run.
      ASSERT_TRUE(answer->is_object());
      EXPECT_EQ(*answer->find("manifestRaw")->if_string(), raw);
      EXPECT_EQ(*answer->find("platform")->if_string(), "linux");
      // The time of caching differs with every run, so the check covers just its UTC offset.
      EXPECT_NE(answer->find("cachedAt")->if_string()->find("+00:00"), std::string::npos);
      // The manifest comes back twice: as the signed text, and here as parsed JSON whose fields
      // can be read directly.
      EXPECT_EQ(*answer->find("manifest")->find("version")->if_string(), "1.4.0");
    }
  }
}

}  // namespace
}  // namespace orvex::commands
