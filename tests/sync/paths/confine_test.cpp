// Confinement of whole paths from the page to the data folder and the chosen install root.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/commands/app_handle.hpp"
#include "base/json/parse.hpp"
#include "sync/paths/path_guards.hpp"
#include "app/store/store_name.hpp"
#include "app/store/store_registry.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::paths {
namespace {

namespace fs = std::filesystem;

constexpr const char* outside_text =
    "Chemin hors des dossiers autorisés du launcher: {}. Le chemin doit être dans le répertoire du launcher ou le "
    "dossier d'installation choisi.";

// T/data is the data folder, T/games the install root candidate, T/outside and T/data2 lie outside.
//   T/data/escape -> T/outside, T/data/dangle -> T/outside/missing
class ConfineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.make_dir("data");
    tmp.make_dir("games/mods");
    tmp.make_dir("outside");
    tmp.make_dir("data2");
    tmp.write_file("afile", "x");
    fs::create_directory_symlink(tmp / "outside", tmp / "data/escape");
    fs::create_symlink(tmp / "outside/missing", tmp / "data/dangle");
    app.app_data_dir = [this] { return tmp / "data"; };
  }

  // "@" stands for the temporary folder.
  std::string expand(std::string text) const {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
      text.replace(at, 1, tmp.path().string());
      at += tmp.path().string().size();
    }
    return text;
  }

  // The installRoot member as JSON text, or no store file at all.
  void set_install_root(std::optional<std::string> json_value) {
    const fs::path file = tmp / "data" / std::string(store::page_store_file);
    if (!json_value) {
      fs::remove(file);
      return;
    }
    test::write_whole_file(file, R"({"settings":{"general":{"installRoot":)" + expand(*json_value) + "}}}");
  }

  test::TempDir tmp;
  commands::AppHandle app;
};

struct ConfineCase {
  std::optional<std::string> install_root;  // JSON text of the setting; nullopt: no store file
  const char* path;
  bool must_exist;
  std::string expected;  // "ok:" + path, or the error text ("{}" is replaced by the path as given)
  bool warns = false;
};

TEST_F(ConfineTest, Table) {
  const std::string enoent = "No such file or directory (os error 2)";
  const std::string games = R"("@/games")";
  const ConfineCase cases[] = {
      // The data folder and what lies under it.
      {std::nullopt, "@/data", true, "ok:@/data"},
      {std::nullopt, "@/data/modpacks", true, "ok:@/data/modpacks"},
      {std::nullopt, "@/data\\modpacks\\", false, "ok:@/data/modpacks"},
      {std::nullopt, "@/data/./modpacks", true, "ok:@/data/modpacks"},
      {std::nullopt, "@/data/modpacks/new/deeper", false, "ok:@/data/modpacks/new/deeper"},
      {std::nullopt, "@/data/modpacks/new/deeper", true, "Le chemin n'existe pas: {}"},
      // ".." is refused first, even where it would resolve inside, even for a missing path.
      {std::nullopt, "@/data/modpacks/../modpacks", true, "Chemin refusé (remontée '..' interdite): {}"},
      {std::nullopt, "@/nowhere/../data", true, "Chemin refusé (remontée '..' interdite): {}"},
      {std::nullopt, "@/data\\..\\outside", false, "Chemin refusé (remontée '..' interdite): {}"},
      // Canonical forms are compared: links out, sibling names and outside paths are refused.
      {std::nullopt, "@/data/escape", true, outside_text},
      {std::nullopt, "@/data/escape/new", false, outside_text},
      {std::nullopt, "@/data2", true, outside_text},
      {std::nullopt, "@/outside", true, outside_text},
      {std::nullopt, "@/data/dangle", false, "Chemin inaccessible: {} (" + enoent + ")"},
      {std::nullopt, "@/data/dangle", true, "Le chemin n'existe pas: {}"},
      // Empty and bare relative names have no existing ancestor.
      {std::nullopt, "", false, "Chemin hors des dossiers autorisés du launcher: {}"},
      {std::nullopt, "", true, "Le chemin n'existe pas: {}"},
      {std::nullopt, "not-created-anywhere", false, "Chemin hors des dossiers autorisés du launcher: {}"},
      // The install root setting: trimmed, must exist, never a file-system root.
      {games, "@/games/mods", true, "ok:@/games/mods"},
      {games, "@/games/new/level", false, "ok:@/games/new/level"},
      {R"("   @/games  ")", "@/games/mods", true, "ok:@/games/mods"},
      {R"("   ")", "@/games/mods", true, outside_text},
      {"42", "@/games/mods", true, outside_text},
      {R"("@/not-there")", "@/games/mods", true, outside_text},
      {R"("/")", "@/games/mods", true, outside_text, true},
      {R"("/")", "@/data/modpacks", true, "ok:@/data/modpacks", true},
      {R"("@/data")", "@/data/modpacks", true, "ok:@/data/modpacks"},
      // The setting removed: the same path is refused at the next call.
      {std::nullopt, "@/games/mods", true, outside_text},
  };
  for (const ConfineCase& c : cases) {
    const std::string path = expand(c.path);
    SCOPED_TRACE(fmt::format("root={} path=[{}] must_exist={}", c.install_root.value_or("none"), path, c.must_exist));
    set_install_root(c.install_root);
    test::LogCapture capture;
    auto answer = confine_to_allowed_roots(app, path, c.must_exist);
    if (c.expected.starts_with("ok:")) {
      ASSERT_TRUE(answer.has_value()) << answer.error();
      EXPECT_EQ(answer->string(), expand(c.expected.substr(3)));
    } else {
      ASSERT_FALSE(answer.has_value()) << answer->string();
      EXPECT_EQ(answer.error(), fmt::format(fmt::runtime(expand(c.expected)), path));
    }
    if (c.warns) {
      EXPECT_THAT(capture.lines(),
                  ::testing::ElementsAre("WARN orvex_ulmar_launcher_lib::paths: installRoot persisté = racine du "
                                         "système (/) — ignoré comme racine de confinement (sécu F4)."));
    } else {
      EXPECT_THAT(capture.lines(), ::testing::IsEmpty());
    }
  }
  // Every call makes the data folder's sub-folders.
  for (const char* sub : {"java", "modpacks", "profiles", "cache", "logs"}) EXPECT_TRUE(fs::is_directory(tmp / "data" / sub));
}

TEST_F(ConfineTest, DataFolderFailures) {
  app.app_data_dir = [] { return std::expected<fs::path, std::string>(std::unexpected("no home folder")); };
  EXPECT_EQ(confine_to_allowed_roots(app, "/x", false).error(), "app_data_dir unavailable: no home folder");
  app.app_data_dir = [this] { return tmp / "afile/data"; };
  EXPECT_EQ(confine_to_allowed_roots(app, "/x", false).error(), "Not a directory (os error 20)");
}

// The page's store open in the process: its memory counts before it is written to disk.
TEST_F(ConfineTest, InstallRootFromTheOpenStore) {
  const char* previous = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
  ::setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
  commands::AppHandle user_app;  // the user's own data folder: T/fr.vesk-lorn.orvex-ulmar

  auto store = store::process_stores().open(store::page_store_file);
  ASSERT_TRUE(store.has_value()) << store.error();
  (*store)->set("settings", *json::parse(fmt::format(R"({{"general":{{"installRoot":"{}"}}}})", (tmp / "games").string())));
  auto answer = confine_to_allowed_roots(user_app, (tmp / "games/mods").string(), true);
  EXPECT_EQ(answer.value_or("refused"), tmp / "games/mods");

  (*store)->set("settings", *json::parse(R"({"general":{}})"));
  EXPECT_FALSE(confine_to_allowed_roots(user_app, (tmp / "games/mods").string(), true).has_value());
  ASSERT_TRUE((*store)->flush().has_value());

  if (saved) ::setenv("XDG_DATA_HOME", saved->c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace orvex::paths
