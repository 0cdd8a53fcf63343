/*
 * Runs the jar check against a temporary install folder and a manifest built in memory. The tests
 * fill manifest_, with or without matching files on disk, then call verify and compare the number
 * of jars checked or the whole refusal text. The install folder stays the first root; the game
 * directory is passed separately, so handing over the install folder itself gives the default
 * setup and another folder a custom one. Because refusals are compared in full, a change of
 * wording in the checked code has to be repeated here.
 */
#include "game/launch/jar_integrity.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/launch_install.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::launch {
namespace {

using Platforms = std::optional<std::vector<std::string>>;

class JarIntegrityTest : public ::testing::Test {
 protected:
  // A jar under `base` listed with its digest (or `digest` when given).
  void add(const std::filesystem::path& base, const std::string& path, Platforms platforms = {},
           std::optional<std::string> digest = {}) {
    // The manifest keeps the path as given while the file is written under its forward-slash form,
    // so `Mods\Foo.JAR` lands in `Mods/Foo.JAR`. The content is made from the path, which gives
    // entries with different paths different digests.
    std::string normal = path;
    std::replace(normal.begin(), normal.end(), '\\', '/');
    const auto content = "content of " + path;
    test::write_file_with_parents(base / normal, content);
    manifest_.files.push_back({path, digest.value_or(test::sha256_hex_of(content)), content.size(),
                               "https://cdn.orvex.test/x", std::move(platforms)});
  }
  // Adds an entry with no file behind it. The default digest has the 64 characters of a hex
  // SHA-256 but matches nothing, which is enough for entries that are skipped or refused before
  // any digest is compared.
  void list_only(const std::string& path, std::string digest = std::string(64, 'a')) {
    manifest_.files.push_back({path, std::move(digest), 1, "https://cdn.orvex.test/x", {}});
  }
  // Uses the platform of the machine running the tests; the expectations on `linux-x64` entries
  // and on the system error text need a Linux x64 host.
  std::expected<std::size_t, std::string> verify(const std::filesystem::path& game_dir) {
    return verify_jar_integrity(install_.path(), game_dir, manifest_, host_launch_platform());
  }

  // The folder and the manifest are new for each test, since GoogleTest builds a fresh fixture
  // object every time.
  test::TempDir install_;
  records::ModpackManifest manifest_;
};

// The five counted are linux, both, empty, any and UPPER: an empty platform list counts like an
// absent one, and the extension is matched in any case. Platform names are case-sensitive, so
// `Linux-x64` is left out. The skipped jars have no file, so selecting one by mistake would end in
// a missing-jar refusal.
TEST_F(JarIntegrityTest, CountsTheJarsOfThisPlatformOnly) {
  add(install_.path(), "libraries/linux.jar", std::vector<std::string>{"linux-x64"});
  add(install_.path(), "libraries/both.jar", std::vector<std::string>{"windows-x64", "linux-x64"});
  add(install_.path(), "libraries/empty.jar", std::vector<std::string>{});
  add(install_.path(), "libraries/any.jar");
  add(install_.path(), "libraries/UPPER.JAR");
  list_only("libraries/windows.jar");
  manifest_.files.back().platforms = std::vector<std::string>{"windows-x64"};
  list_only("libraries/case.jar");
  manifest_.files.back().platforms = std::vector<std::string>{"Linux-x64"};
  list_only("config/not-a-jar.txt");
  test::LogCapture capture;
  auto count = verify(install_.path());
  ASSERT_TRUE(count.has_value()) << count.error();
  EXPECT_EQ(*count, 5u);
  EXPECT_TRUE(capture.contains("F-5: 5 jar(s) re-vérifié(s) contre le manifest signé au lancement."));

  // On Windows the other two count instead.
  auto windows = verify_jar_integrity(install_.path(), install_.path(), manifest_, windows_launch_platform());
  // windows.jar was listed without a file, so its selection for Windows shows as a refusal naming
  // it.
  ASSERT_FALSE(windows.has_value());
  EXPECT_EQ(windows.error(), "Jar manquant: « libraries/windows.jar ». Réparez le modpack avant de lancer.");
}

TEST_F(JarIntegrityTest, NoJarPassesSilently) {
  list_only("config/a.txt");
  test::LogCapture capture;
  // An expected that holds an error does not equal a value, so this also checks that the call
  // succeeded.
  EXPECT_EQ(verify(install_.path()), 0u);
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(JarIntegrityTest, ModsAreHashedUnderTheGameDirectoryAndDigestsCompareIgnoringCase) {
  test::TempDir game;
  // The file exists only under `game`, so finding it proves that the `mods` prefix is recognised
  // with a capital and a backslash.
  add(game.path(), "Mods\\Foo.JAR");
  // Upper-cases the hex digits, then the next line pads the digest with blanks; the jar still has
  // to match.
  for (auto& c : manifest_.files.back().sha256) c = static_cast<char>(std::toupper(c));
  manifest_.files.back().sha256 = "  " + manifest_.files.back().sha256 + " ";
  // A name that merely begins with two dots is not a parent folder, so this path must be accepted,
  // and it is looked up under the install folder.
  add(install_.path(), "libraries/a/..b.jar");
  EXPECT_EQ(verify(game.path()), 2u);
}

// The first row has both a blank digest and an unsafe path and expects the digest refusal, which
// fixes that check as the earlier one. The unsafe paths name no existing file either, so their
// refusal must come before the missing-jar one.
TEST_F(JarIntegrityTest, RefusalsInTheirOrder) {
  test::TempDir game;
  struct Case {
    const char* path;
    std::string digest;
    // Chooses the game directory handed to verify. The longer text, which names the custom folder,
    // is expected only for a jar under `mods` with a custom folder; `libraries/gone.jar` keeps the
    // short one even then.
    bool custom_game_dir;
    std::string refusal;
  };
  const Case cases[] = {
      {"../../evil.jar", "   ", false,
       "Manifest signé mais SHA-256 vide pour le jar « ../../evil.jar » — lancement refusé."},
      {"a/../b.jar", "ab", false, "Chemin de jar non sûr dans le manifest: « a/../b.jar » — lancement refusé."},
      {"a\\..\\b.jar", "ab", false, "Chemin de jar non sûr dans le manifest: « a\\..\\b.jar » — lancement refusé."},
      {"/abs.jar", "ab", false, "Chemin de jar non sûr dans le manifest: « /abs.jar » — lancement refusé."},
      {"C:/x.jar", "ab", false, "Chemin de jar non sûr dans le manifest: « C:/x.jar » — lancement refusé."},
      {"libraries/gone.jar", "ab", true, "Jar manquant: « libraries/gone.jar ». Réparez le modpack avant de lancer."},
      {"mods/gone.jar", "ab", false, "Jar manquant: « mods/gone.jar ». Réparez le modpack avant de lancer."},
      {"mods/gone.jar", "ab", true,
       "Jar manquant: « mods/gone.jar » (dossier de jeu personnalisé : " + game.path().string() +
           "). Réparez le modpack ou réinitialisez le dossier de jeu du profil."},
  };
  for (const auto& c : cases) {
    // Leaves the current row as the sole entry, as an earlier one would be refused first.
    manifest_.files.clear();
    list_only(c.path, c.digest);
    auto result = verify(c.custom_game_dir ? game.path() : install_.path());
    ASSERT_FALSE(result.has_value()) << c.path;
    EXPECT_EQ(result.error(), c.refusal);
  }
}

// Cut at its NUL a jar's path, or the game folder, would name an intact jar: neither is looked at.
TEST_F(JarIntegrityTest, ANulNeverNamesTheJarBeforeIt) {
  test::TempDir game;
  add(install_.path(), "libraries/a.jar");
  add(game.path(), "mods/m.jar");
  // The length 5 keeps the NUL; built from the literal alone, the string would be empty and the
  // path unchanged.
  manifest_.files[0].path += std::string("\0.jar", 5);
  auto refused = verify(game.path());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "Chemin de jar non sûr dans le manifest: « libraries/a.jar" + std::string("\0", 1) +
                ".jar » — lancement refusé.");

  // With the bad entry gone, only the jar under the game folder is left, so the next refusal
  // depends on that folder's name alone.
  manifest_.files.erase(manifest_.files.begin());
  const std::filesystem::path cut_game = game.path().native() + std::string("\0x", 2);
  auto missing = verify(cut_game);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "Jar manquant: « mods/m.jar » (dossier de jeu personnalisé : " + cut_game.string() +
                                 "). Réparez le modpack ou réinitialisez le dossier de jeu du profil.");
  // The same manifest passes with the real folder, which shows that the NUL caused the refusal
  // above.
  EXPECT_EQ(verify(game.path()), 1u);
  // A control character other than NUL, as the sync refuses it.
  manifest_.files[0].path = "mods/m\x01.jar";
  EXPECT_EQ(verify(game.path()).error(), "Chemin de jar non sûr dans le manifest: « mods/m\x01.jar » — lancement refusé.");
}

TEST_F(JarIntegrityTest, TheFirstAlteredJarInManifestOrderIsReported) {
  // Names run from j00 to j59 in manifest order, so j02 is the third entry and j39 the fortieth.
  for (int i = 0; i < 60; ++i) add(install_.path(), fmt::format("libraries/j{:02}.jar", i));
  test::write_whole_file(install_ / "libraries/j02.jar", "altered 3rd");
  test::write_whole_file(install_ / "libraries/j39.jar", "altered 40th");
  // Repeated so that an answer varying with timing would show: whichever altered jar is found
  // first, the earlier in the manifest must be named.
  for (int round = 0; round < 5; ++round) {
    auto result = verify(install_.path());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), fmt::format("Intégrité compromise: le jar « libraries/j02.jar » ne correspond pas au "
                                          "manifest signé (attendu {}, obtenu {}). Réparez le modpack avant de lancer.",
                                          manifest_.files[2].sha256, test::sha256_hex_of("altered 3rd")));
  }
}

TEST_F(JarIntegrityTest, AFolderInPlaceOfAJarCannotBeVerified) {
  install_.make_dir("libraries/folder.jar");
  // The digest plays no part here: the folder exists, so it is not reported missing, and reading
  // it fails with Linux error 21 (EISDIR).
  list_only("libraries/folder.jar");
  auto result = verify(install_.path());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            "Impossible de vérifier l'intégrité du jar « libraries/folder.jar »: read: Is a directory (os error 21)");
}

}  // namespace
}  // namespace orvex::launch
