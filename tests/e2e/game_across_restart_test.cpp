// The game outlives the launcher that started it: the player closes the launcher while playing and
// opens it again; the new launcher knows the game still runs (it will neither synchronise under it
// nor start a second one: "Minecraft est déjà lancé…"), and once the game ends it lets the player
// touch the modpack again.
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include <fmt/format.h>

#include "e2e/player_steps.hpp"

namespace orvex::e2e {
namespace {

using namespace steps;

TEST(GameAcrossRestart, ANewLauncherSeesTheGameTheOldOneStarted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
  adopt_orphans();
  E2eWorld world("game_across_restart");
  ASSERT_EQ(world.failure(), "");

  const GameRelease first = make_game_release(world.tmp() / "release-1.4.0", "1.4.0");
  publish_playable(world, first);

  ASSERT_EQ(world.start_launcher(), "");
  ASSERT_EQ(arrive_home(world), "") << world.diagnostics();
  {
    Page& page = world.page();
    ASSERT_EQ(page.click("Synchroniser"), "");
    ASSERT_EQ(page.wait_text("Synchronisation terminée.", 240s), "") << world.diagnostics();
    ASSERT_EQ(page.click("Fermer"), "");
  }
  const auto install_found = world.install_dir();
  ASSERT_TRUE(install_found);
  const fs::path install = *install_found;

  // The game, started by the first launcher.
  ASSERT_EQ(world.page().watch_texts(), "");
  ASSERT_EQ(world.page().click("Lancer le Jeu"), "");
  ASSERT_TRUE(shell::testing::wait_until([&] { return fs::exists(install / "fake-game-report.json"); }, 240s))
      << world.page().text() << world.diagnostics();
  ASSERT_EQ(world.page().wait_seen("Minecraft est lancé."), "");
  const auto game = session_pid(world.session_file());
  ASSERT_TRUE(game) << read_text(world.session_file());

  // The player closes the launcher; the game plays on.
  const auto old_launcher = world.launcher_pid();
  ASSERT_TRUE(old_launcher) << "the launcher's process was not found";
  world.stop_launcher();
  ASSERT_TRUE(shell::testing::wait_until([&] { return process_gone(*old_launcher); }, 120s))
      << "the first launcher did not end\n" << world.diagnostics();
  ASSERT_FALSE(process_gone(*game)) << "the game ended with the launcher";

  // A new launcher.
  ASSERT_EQ(world.start_launcher(), "") << world.diagnostics();
  Page& page = world.page();
  ASSERT_EQ(page.wait_text("Bienvenue, " + world.player().username, 120s), "") << world.diagnostics();
  ASSERT_NE(world.launcher_pid(), old_launcher);

  // "Lancer le Jeu" first synchronises (the default), which the launcher refuses under a running game…
  ASSERT_EQ(page.click("Lancer le Jeu"), "");
  ASSERT_EQ(page.wait_text("Minecraft est encore en cours d'exécution. Fermez le jeu complètement avant de synchroniser le "
                           "modpack afin d'éviter des fichiers verrouillés ou corrompus.",
                           180s),
            "")
      << world.diagnostics();
  EXPECT_EQ(page.screenshot("01-sync-refused-under-the-game"), "");
  ASSERT_EQ(page.click("Fermer"), "");

  // …and without that synchronisation, the launch itself refuses a second game.
  ASSERT_EQ(page.click_css("a.nav-item[href='#/settings']"), "");
  ASSERT_EQ(page.click_css("[data-page=settings] [role=switch][aria-checked=true]"), "");
  ASSERT_EQ(page.wait_until("document.querySelector('[data-page=settings] [role=switch]').getAttribute('aria-checked') === 'false'",
                            "the sync before launch switched off"),
            "");
  ASSERT_EQ(page.click_css("a.nav-item[href='#/home']"), "");
  ASSERT_EQ(page.click("Lancer le Jeu"), "");
  ASSERT_EQ(page.wait_text("Minecraft est déjà lancé. Fermez la fenêtre actuelle avant d'en ouvrir une nouvelle.", 180s), "")
      << world.diagnostics();
  EXPECT_EQ(page.screenshot("02-second-game-refused"), "");
  ASSERT_EQ(page.click("Fermer"), "");
  EXPECT_EQ(session_pid(world.session_file()), game) << "the session lock no longer names the game";
  EXPECT_FALSE(process_gone(*game));

  // The player leaves the game; the new launcher lets the modpack be touched again.
  test::write_whole_file(install / "fake-game.stop", "\n");
  ASSERT_TRUE(shell::testing::wait_until([&] { return process_gone(*game); }, 120s)) << "the game did not end\n"
                                                                                     << process_threads(*game);
  ASSERT_EQ(page.watch_texts(), "");
  ASSERT_EQ(page.click("Réparer le jeu"), "");
  ASSERT_EQ(page.wait_seen("Réparation terminée · 0 fichier(s) récupéré(s).", 180s), "")
      << "seen: "
      << page.eval("(window.__e2eSeen || []).filter((t) => !t.includes('{')).join(' | ')") << "\n" << world.diagnostics();
  EXPECT_FALSE(fs::exists(world.session_file())) << "the lock of the ended game stayed";
  EXPECT_EQ(install_matches(install, first), "");
  EXPECT_EQ(sync_leftovers(world.tmp() / "data"), std::vector<fs::path>{});
}

}  // namespace
}  // namespace orvex::e2e

#endif
