// The roots the commands hand to the path guards: the data folder, and the install root the page's
// store holds at the moment of the call.
#include "app/commands/allowed_roots.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/store/store_name.hpp"
#include "app/store/store_registry.hpp"
#include "support/command_caller.hpp"
#include "base/json/parse.hpp"
#include "support/temp_dir.hpp"

namespace orvex::commands {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder T and a handle whose data folder is T/data. The page's store
// is only written as a file here, never opened by the fixture, so the tests see what is read from
// disk.
class AllowedRootsTest : public ::testing::Test {
 protected:
  // The page's store file in T/data, with `text` ("@" standing for T); none: no file.
  void write_store(const std::optional<std::string>& text) {
    const fs::path file = tmp / "data" / std::string(store::kPageStoreFile);
    if (!text) {
      // Removing a file that is not there is no error, so this also works before any store was
      // written.
      fs::remove(file);
      return;
    }
    std::string expanded = *text;
    // Every "@" is replaced: with T at /tmp/t, "@/games" becomes "/tmp/t/games".
    for (std::size_t at = expanded.find('@'); at != std::string::npos; at = expanded.find('@', at)) {
      expanded.replace(at, 1, tmp.path().string());
    }
    test::write_whole_file(file, expanded);
  }

  // Declared before app, whose data folder function reads it: members are destroyed in reverse
  // order, so the folder outlives the handle.
  test::TempDir tmp;
  std::shared_ptr<AppHandle> app = [this] {
    auto handle = std::make_shared<AppHandle>();
    handle->app_data_dir = [this] { return platform::DataDir(tmp / "data"); };
    return handle;
  }();
};

TEST_F(AllowedRootsTest, TheInstallRootAsTheStoreFileHoldsIt) {
  tmp.make_dir("data");
  struct Case {
    std::optional<std::string> file;
    std::optional<std::string> install_root;  // "@" standing for T
  };
  // White space around the path is trimmed, and a path of nothing else counts as none. A number,
  // an absent key, the wrong parent object, text that is not JSON and an absent file all give no
  // install root, without an error.
  const Case cases[] = {
      {R"({"settings":{"general":{"installRoot":"@/games"}}})", "@/games"},
      {R"({"settings":{"general":{"installRoot":" \t@/games  "}}})", "@/games"},
      {R"({"settings":{"general":{"installRoot":"   "}}})", std::nullopt},
      {R"({"settings":{"general":{"installRoot":42}}})", std::nullopt},
      {R"({"settings":{"general":{}}})", std::nullopt},
      {R"({"other":{"general":{"installRoot":"@/games"}}})", std::nullopt},
      {"{not json", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.value_or("no file"));
    // The same handle serves all cases, so a root remembered from an earlier case would show up in
    // a later one.
    write_store(c.file);
    const paths::AllowedRoots roots = allowed_roots(*app);
    ASSERT_TRUE(roots.data_dir.has_value());
    // A bad store costs only the install root: the data folder is still given.
    EXPECT_EQ(*roots.data_dir, tmp / "data");
    std::optional<fs::path> expected;
    if (c.install_root) expected = fs::path(tmp.path().string() + c.install_root->substr(1));
    EXPECT_EQ(roots.install_root, expected);
  }
}

TEST_F(AllowedRootsTest, WithoutADataFolderThereIsNoStoreToRead) {
  // The error must come through unchanged in data_dir, and the install root is then empty instead
  // of carrying an error of its own.
  app->app_data_dir = [] { return platform::DataDir(std::unexpected(std::string("no home"))); };
  const paths::AllowedRoots roots = allowed_roots(*app);
  ASSERT_FALSE(roots.data_dir.has_value());
  EXPECT_EQ(roots.data_dir.error(), "no home");
  EXPECT_EQ(roots.install_root, std::nullopt);
}

// A command that takes a page path confines it to the install root set when it is called.
TEST_F(AllowedRootsTest, ACommandConfinesToTheInstallRootOfTheMoment) {
  tmp.make_dir("data");
  tmp.make_dir("games/ulmar/current");
  const std::string current = (tmp / "games/ulmar/current").string();
  // Doubled braces are fmt's escape for single ones. The path is put into the JSON as it is, so it
  // must need no escaping.
  const std::string args =
      fmt::format(R"({{"request":{{"preferredPath":"{}","manifestId":"pack-1","version":"1"}}}})", current);

  write_store(R"({"settings":{"general":{"installRoot":"@/games"}}})");
  EXPECT_EQ(test::call_command_text(app, "resolve_modpack_install_path", args), fmt::format("\"{}\"", current));
  // Same handle and same arguments, but no store file any more. T/games lies outside T/data, so
  // the path accepted a moment ago is now refused.
  write_store(std::nullopt);
  EXPECT_EQ(test::call_command_text(app, "resolve_modpack_install_path", args),
            fmt::format("error:Chemin hors des dossiers autorisés du launcher: {}. Le chemin doit être dans le "
                        "répertoire du launcher ou le dossier d'installation choisi.",
                        current));
}

// The page's store open in the process: its memory counts before it is written to disk.
TEST(AllowedRootsOfTheUserTest, InstallRootFromTheOpenStore) {
  test::TempDir tmp;
  tmp.make_dir("games/mods");
  const char* previous = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
  ::setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
  AppHandle user_app;  // the user's own data folder: T/fr.vesk-lorn.orvex-ulmar

  // Opened only after XDG_DATA_HOME points into T, so that the store belongs to the temporary data
  // folder and not to the real user's.
  auto store = store::process_stores().open(store::kPageStoreFile);
  ASSERT_TRUE(store.has_value()) << store.error();
  (*store)->set("settings",
                *json::parse(fmt::format(R"({{"general":{{"installRoot":"{}"}}}})", (tmp / "games").string())));
  auto answer = paths::confine_to_allowed_roots(allowed_roots(user_app), (tmp / "games/mods").string(), true);
  // value_or turns a refusal into a failed comparison instead of an access to an absent value.
  EXPECT_EQ(answer.value_or("refused"), tmp / "games/mods");

  (*store)->set("settings", *json::parse(R"({"general":{}})"));
  // The root is gone as soon as the store's memory changes, though nothing was flushed in between.
  EXPECT_EQ(allowed_roots(user_app).install_root, std::nullopt);
  EXPECT_FALSE(paths::confine_to_allowed_roots(allowed_roots(user_app), (tmp / "games/mods").string(), true));
  // Flushed while T still exists and the variable still names it, so the changes made above are
  // written there.
  ASSERT_TRUE((*store)->flush().has_value());

  // A variable that was not set before is unset again, which is not the same as setting it to an
  // empty string.
  if (saved) ::setenv("XDG_DATA_HOME", saved->c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace orvex::commands
