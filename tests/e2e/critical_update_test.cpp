// A critical launcher update published while the player sits on home, ready to play: the page's
// next look at the backend finds it, says so, and the launch is blocked until it is installed; no
// game starts.
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include <fmt/format.h>

#include "app/update/update_backend.hpp"
#include "app/update/update_signer.hpp"
#include "e2e/player_steps.hpp"

namespace orvex::e2e {
namespace {

using namespace steps;

TEST(CriticalUpdate, ACriticalUpdatePublishedWhileOnHomeBlocksTheLaunch) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
  E2eWorld world("critical_update");
  ASSERT_EQ(world.failure(), "");
  test::BackendStandin& standin = world.standin();

  const GameRelease first = make_game_release(world.tmp() / "release-1.4.0", "1.4.0");
  publish_playable(world, first);

  ASSERT_EQ(world.start_launcher(), "");
  Page& page = world.page();
  ASSERT_EQ(arrive_home(world), "") << world.diagnostics();
  ASSERT_EQ(page.click("Synchroniser"), "");
  ASSERT_EQ(page.wait_text("Synchronisation terminée.", 240s), "") << world.diagnostics();
  ASSERT_EQ(page.click("Fermer"), "");
  // Ready to play.
  ASSERT_EQ(page.wait_until("(() => { const b = [...document.querySelectorAll('button')].find((e) =>"
                            " e.textContent.includes('Lancer le Jeu')); return b && !b.disabled && b.title === 'Lancer le jeu.'; })()",
                            "the launch offered"),
            "");

  // The backend now offers a signed critical update.
  auto offer = test::offer("2.1.0", fmt::format("https://{}/launcher/2.1.0/orvex.tar.gz", standin.file_host()));
  offer.critical = true;
  offer.changelog = "Correctif de sécurité.";
  offer.size = 1234;
  const auto published = test::UpdateSigner::fixture().signed_update(offer);
  const std::size_t checks_before = world.requests_to(standin.backend_host(), "/api/updates").size();
  // As the backend sends it: the page's envelope and release date around the signed record.
  std::string reply = test::update_reply(published);
  const std::string head = R"({"data":{)";
  ASSERT_TRUE(reply.starts_with(head)) << reply;
  reply = R"({"success":true,"data":{"publishedAt":"2026-12-16T10:00:00Z","platforms":["linux-x64"],)" + reply.substr(head.size());
  standin.script("/api/updates", {{.text = reply}});

  // The page's next refresh asks the backend again (it does every two minutes).
  ASSERT_TRUE(standin.wait_for(
      [&](const auto& log) {
        std::size_t checks = 0;
        for (const auto& r : log) checks += r.host == standin.backend_host() && r.path == "/api/updates" && r.status == 200;
        return checks > checks_before;
      },
      400s))
      << world.diagnostics();
  ASSERT_EQ(page.wait_text("Mise à jour de sécurité critique — installe-la maintenant.", 60s), "") << world.diagnostics();
  ASSERT_EQ(page.wait_text("Mettre à jour vers v2.1.0"), "");
  ASSERT_EQ(page.wait_until("(() => { const b = [...document.querySelectorAll('button')].find((e) =>"
                            " e.textContent.includes('Lancer le Jeu')); return b && b.disabled &&"
                            " b.title === \"Mise à jour obligatoire pour continuer à jouer — installez-la d'abord.\"; })()",
                            "the launch blocked by the critical update"),
            "");
  EXPECT_EQ(page.screenshot("01-critical-update-blocks-the-launch"), "");
  // A click on it starts nothing.
  EXPECT_NE(page.click("Lancer le Jeu", 2s), "");
  EXPECT_FALSE(fs::exists(world.session_file())) << "a game was started";
  EXPECT_TRUE(world.requests_to(standin.backend_host(), "/api/auth/launcher-token").empty()) << "the launch went on";
}

}  // namespace
}  // namespace orvex::e2e

#endif
