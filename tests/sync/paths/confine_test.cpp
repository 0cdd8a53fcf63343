// Confinement of whole paths from the page to the data folder and the chosen install root.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "sync/paths/path_guards.hpp"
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
  }

  // "@" stands for the temporary folder.
  std::string expand(std::string text) const {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
      text.replace(at, 1, tmp.path().string());
      at += tmp.path().string().size();
    }
    return text;
  }

  // The data folder T/data and the install root as the player set it.
  AllowedRoots roots(const std::optional<std::string>& install_root) const {
    return {tmp / "data", install_root ? std::optional<fs::path>(expand(*install_root)) : std::nullopt};
  }

  test::TempDir tmp;
};

struct ConfineCase {
  std::optional<std::string> install_root;  // the setting as read; nullopt: none set
  const char* path;
  bool must_exist;
  std::string expected;  // "ok:" + path, or the error text ("{}" is replaced by the path as given)
  bool warns = false;
};

TEST_F(ConfineTest, Table) {
  const std::string enoent = "No such file or directory (os error 2)";
  const std::string games = "@/games";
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
      // The install root: must exist, never a file-system root; links and "." resolved.
      {games, "@/games/mods", true, "ok:@/games/mods"},
      {games, "@/games/new/level", false, "ok:@/games/new/level"},
      {"@/games/./mods/..", "@/games/mods", true, "ok:@/games/mods"},
      {"@/data/escape", "@/outside", true, "ok:@/outside"},
      {"@/not-there", "@/games/mods", true, outside_text},
      {"/", "@/games/mods", true, outside_text, true},
      {"/", "@/data/modpacks", true, "ok:@/data/modpacks", true},
      {"@/data", "@/data/modpacks", true, "ok:@/data/modpacks"},
      // No install root: the same path is refused.
      {std::nullopt, "@/games/mods", true, outside_text},
  };
  for (const ConfineCase& c : cases) {
    const std::string path = expand(c.path);
    SCOPED_TRACE(fmt::format("root={} path=[{}] must_exist={}", c.install_root.value_or("none"), path, c.must_exist));
    test::LogCapture capture;
    auto answer = confine_to_allowed_roots(roots(c.install_root), path, c.must_exist);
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

// The system reads a path only up to a NUL: such a path is refused whole, never confined by its
// part before the NUL, and a setting holding one names no install root.
TEST_F(ConfineTest, ANulIsNeverCut) {
  using namespace std::string_literals;
  struct NulCase {
    std::optional<std::string> install_root;
    std::string path;
    bool must_exist;
    std::string expected;  // "{}": the path as given
  };
  const std::string short_outside = "Chemin hors des dossiers autorisés du launcher: {}";
  const NulCase cases[] = {
      {std::nullopt, "/\0/etc"s, true, short_outside},
      {std::nullopt, "/\0/etc"s, false, short_outside},
      {std::nullopt, "@/data/modpacks\0/x"s, true, short_outside},
      {std::nullopt, "@/data/modpacks\0"s, false, short_outside},
      // ".." is still the first refusal.
      {std::nullopt, "@/data/../\0"s, false, "Chemin refusé (remontée '..' interdite): {}"},
      // The part of the setting before the NUL is no install root.
      {"@/games\0x"s, "@/games/mods"s, true, outside_text},
  };
  for (const NulCase& c : cases) {
    const std::string path = expand(c.path);
    SCOPED_TRACE(c.path);
    auto answer = confine_to_allowed_roots(roots(c.install_root), path, c.must_exist);
    ASSERT_FALSE(answer.has_value()) << answer->string();
    EXPECT_EQ(answer.error(), fmt::format(fmt::runtime(expand(c.expected)), path));
  }
}

TEST_F(ConfineTest, DataFolderFailures) {
  AllowedRoots no_home{std::unexpected(std::string("no home folder")), tmp / "games"};
  EXPECT_EQ(confine_to_allowed_roots(no_home, "/x", false).error(), "app_data_dir unavailable: no home folder");
  // ".." is still refused before the data folder is looked at.
  EXPECT_EQ(confine_to_allowed_roots(no_home, "/a/../x", false).error(),
            "Chemin refusé (remontée '..' interdite): /a/../x");
  EXPECT_EQ(confine_to_allowed_roots({tmp / "afile/data", tmp / "games"}, "/x", false).error(),
            "Not a directory (os error 20)");
}

}  // namespace
}  // namespace orvex::paths
