// The launcher killed (SIGKILL) in the middle of a synchronisation, once the file host has served
// some of the new files and holds the last: started again, the install is the old one whole; the
// player's next sync brings the new one whole, verification passes, and nothing of the killed sync
// (staging, transaction backups, partial downloads) is left.
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include <fmt/format.h>
#include <signal.h>

#include "e2e/player_steps.hpp"

namespace orvex::e2e {
namespace {

using namespace steps;

TEST(SyncKilled, ALauncherKilledMidSyncLeavesTheOldInstallWholeAndTheNextSyncTheNewOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
  adopt_orphans();
  E2eWorld world("sync_killed");
  ASSERT_EQ(world.failure(), "");
  test::BackendStandin& standin = world.standin();
  const std::string& host = standin.file_host();

  const GameRelease first = make_game_release(world.tmp() / "release-1.4.0", "1.4.0");
  publish_playable(world, first);

  ASSERT_EQ(world.start_launcher(), "");
  ASSERT_EQ(arrive_home(world), "") << world.diagnostics();
  ASSERT_EQ(world.page().click("Synchroniser"), "");
  ASSERT_EQ(world.page().wait_text("Synchronisation terminée.", 240s), "") << world.diagnostics();
  ASSERT_EQ(world.page().click("Fermer"), "");
  const auto install_found = world.install_dir();
  ASSERT_TRUE(install_found);
  const fs::path install = *install_found;
  ASSERT_EQ(install_matches(install, first), "");

  // A newer modpack with three changed mods, fetched one by one; the last waits on the file host.
  const std::vector<std::string> changed = {"mods/mod-000.jar", "mods/mod-001.jar", "mods/mod-002.jar"};
  const GameRelease second = next_release(first, world.tmp() / "release-1.5.0", "1.5.0", changed, {}, {});
  world.publish(second);
  const auto& held = file_of(second, changed.back());
  standin.serve(host, "/f/" + held.sha256, second.bytes_of(held.path), {{.hold = true}});
  standin.clear_requests();

  ASSERT_EQ(open_modpack_page(world.page(), second.version), "") << world.diagnostics();
  ASSERT_EQ(world.page().click("Synchroniser"), "");
  // The state to kill in: two of the new files served, the third held.
  ASSERT_TRUE(standin.wait_for(
      [&](const auto& log) {
        std::size_t served = 0;
        for (const auto& r : log) served += r.host == host && (r.status == 200 || r.status == 206);
        return served == changed.size() - 1;
      },
      240s))
      << world.diagnostics();
  ASSERT_TRUE(shell::testing::wait_until([&] { return standin.held() == 1; }, 60s)) << world.diagnostics();
  const auto launcher = world.launcher_pid();
  ASSERT_TRUE(launcher) << "the launcher's process was not found";
  ASSERT_EQ(::kill(*launcher, SIGKILL), 0);
  ASSERT_TRUE(shell::testing::wait_until([&] { return process_gone(*launcher); }, 60s)) << "the launcher outlived SIGKILL";
  standin.release_holds();
  world.stop_launcher();
  // Unless its driver reaped it, the killed launcher's zombie has come to this test with the
  // driver's end: reaped here, as a desktop's init reaps it, or the next launcher would find its
  // lock held by a pid that still answers.
  ASSERT_TRUE(shell::testing::wait_until([&] { return process_gone(*launcher) && ::kill(*launcher, 0) != 0; }, 60s))
      << "the killed launcher was never reaped";

  // What the killed sync left: the old install whole, the staged new files beside it.
  EXPECT_EQ(install_matches(install, first), "") << "the install was touched before the staged files were checked";
  EXPECT_TRUE(fs::exists(install / ".orvex-staging")) << "the launcher was not killed in the middle of its sync";

  // Started again.
  ASSERT_EQ(world.start_launcher(), "") << world.diagnostics();
  Page& page = world.page();
  ASSERT_EQ(page.wait_text("Bienvenue, " + world.player().username, 120s), "") << world.diagnostics();
  EXPECT_EQ(install_matches(install, first), "");
  ASSERT_EQ(open_modpack_page(page, second.version), "") << world.diagnostics();
  ASSERT_EQ(page.click("Synchroniser"), "");
  ASSERT_EQ(page.wait_text("Synchronisation terminée.", 240s), "") << world.diagnostics();
  EXPECT_EQ(page.screenshot("01-synced-after-kill"), "");
  ASSERT_EQ(page.click("Fermer"), "");
  EXPECT_EQ(install_matches(install, second), "");
  EXPECT_EQ(leftovers_text(world.tmp() / "data"), "");
  EXPECT_FALSE(fs::exists(install / ".orvex-staging")) << "the killed sync's staging stayed";
  ASSERT_EQ(page.watch_texts(), "");
  ASSERT_EQ(page.click("Vérifier"), "");
  ASSERT_EQ(page.wait_seen("Installation vérifiée — modpack OK."), "");
}

}  // namespace
}  // namespace orvex::e2e

#endif
