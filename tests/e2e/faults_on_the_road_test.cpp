// The file host misbehaving under a player's synchronisations, in the real launcher: a large file
// cut mid-way and fetched again by its ranges, a file answered 503 twice before it comes, a file
// whose bytes are not the manifest's (refused, the installed version left whole), and the host down
// altogether (the page says why; once it is back, the player's retry goes through). After each, the
// install on disk is checked file by file against the manifest's digests and nothing of the sync
// is left behind.
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include <fmt/format.h>

#include <map>

#include "e2e/player_steps.hpp"

namespace orvex::e2e {
namespace {

using namespace steps;

constexpr const char* kLarge = "resourcepacks/ulmar-textures.zip";
// Above 1 MiB, so fetched as four parallel ranges of equal length (whichever comes first is cut).
constexpr std::size_t kLargeSize = 3 * 1024 * 1024;

TEST(FaultsOnTheRoad, TheFileHostCutsFailsLiesAndGoesDownAndTheInstallStaysWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
  E2eWorld world("faults_on_the_road");
  ASSERT_EQ(world.failure(), "");
  test::BackendStandin& standin = world.standin();
  const std::string& host = standin.file_host();

  const GameRelease first = with_large_file(make_game_release(world.tmp() / "release-1.4.0", "1.4.0"), kLarge, kLargeSize);
  publish_playable(world, first);

  // The large file: its first range request is cut a third of the way through.
  const auto& large = file_of(first, kLarge);
  const std::string large_path = "/f/" + large.sha256;
  standin.serve(host, large_path, first.bytes_of(kLarge),
                {{.fault = test::HttpsTestServer::Fault{test::HttpsTestServer::FaultKind::truncate_body, 300000},
                  .file_bytes = true}});
  // A mod: two 503 before the file.
  const auto& busy = file_of(first, "mods/mod-003.jar");
  const std::string busy_path = "/f/" + busy.sha256;
  standin.serve(host, busy_path, first.bytes_of(busy.path), {{.status = 503, .text = "busy"}, {.status = 503, .text = "busy"}});

  ASSERT_EQ(world.start_launcher(), "");
  Page& page = world.page();
  auto shot = [&](const std::string& name) { EXPECT_EQ(page.screenshot(name), "") << name; };
  ASSERT_EQ(arrive_home(world), "") << world.diagnostics();

  // 1. The first sync goes through both faults.
  ASSERT_EQ(page.click("Synchroniser"), "");
  ASSERT_EQ(page.wait_text("Synchronisation terminée.", 240s), "") << world.diagnostics();
  shot("01-synced-through-faults");
  ASSERT_EQ(page.click("Fermer"), "");
  const auto install_found = world.install_dir();
  ASSERT_TRUE(install_found) << "no install under " << world.tmp() / "data";
  const fs::path install = *install_found;
  EXPECT_EQ(install_matches(install, first), "");
  EXPECT_EQ(leftovers_text(world.tmp() / "data"), "");
  {
    const auto log = standin.requests();
    const auto ranges = asked(log, host, large_path);
    ASSERT_FALSE(ranges.empty());
    // The file's ranges, as the download plans them: a quarter each.
    std::map<std::string, int> want;
    const std::size_t chunk = kLargeSize / 4;
    for (std::size_t start = 0; start < kLargeSize; start += chunk) {
      want[fmt::format("bytes={}-{}", start, std::min(start + chunk, kLargeSize) - 1)] = 2;
    }
    // The cut failed that attempt; the next one asked every range again, and got them.
    std::map<std::string, int> got;
    for (const auto& r : ranges) got[r.range]++;
    EXPECT_EQ(got, want) << world.request_log();
    const auto tries = asked(log, host, busy_path);
    ASSERT_EQ(tries.size(), 3u) << world.request_log();
    EXPECT_EQ(tries[0].status, 503);
    EXPECT_EQ(tries[1].status, 503);
    EXPECT_TRUE(tries[2].status == 200 || tries[2].status == 206) << tries[2].status;
  }

  // 2. A newer modpack whose changed mod comes with bytes that are not the manifest's.
  const GameRelease second = next_release(first, world.tmp() / "release-1.5.0", "1.5.0", {"mods/mod-001.jar"}, {}, {});
  world.publish(second);
  const auto& changed = file_of(second, "mods/mod-001.jar");
  const std::string changed_path = "/f/" + changed.sha256;
  const std::string wrong = damaged(second.bytes_of(changed.path));
  standin.serve(host, changed_path, wrong);
  ASSERT_EQ(open_modpack_page(page, second.version), "") << world.diagnostics();
  ASSERT_EQ(page.click("Synchroniser"), "");
  ASSERT_EQ(page.wait_text("✗ SHA-256 invalide après 4 tentative(s): SHA256 non conforme pour ", 240s), "") << world.diagnostics();
  ASSERT_EQ(page.wait_text(fmt::format(": attendu {}, obtenu {}", changed.sha256, test::sha256_hex_of(wrong))), "");
  shot("02-wrong-digest-refused");
  EXPECT_EQ(asked(standin.requests(), host, changed_path).size(), 4u) << "not four attempts\n" << world.request_log();
  ASSERT_EQ(page.click("Fermer"), "");
  EXPECT_EQ(install_matches(install, first), "") << "the installed version was touched";
  EXPECT_EQ(leftovers_text(world.tmp() / "data"), "");

  // 3. The file host is down.
  standin.serve(host, changed_path, second.bytes_of(changed.path));
  standin.set_down(host, true);
  ASSERT_EQ(page.click("Synchroniser"), "");
  ASSERT_EQ(page.wait_text(fmt::format("✗ {0} failed after 4 retries: GET {0} [bytes=0-{1}] (attempt 4): ", changed.path,
                                       changed.size - 1),
                           240s),
            "")
      << world.diagnostics();
  shot("03-file-host-down");
  ASSERT_EQ(page.click("Fermer"), "");
  EXPECT_EQ(install_matches(install, first), "") << "the installed version was touched";
  EXPECT_EQ(leftovers_text(world.tmp() / "data"), "");

  // …and back: the player tries again.
  standin.set_down(host, false);
  ASSERT_EQ(page.click("Synchroniser"), "");
  ASSERT_EQ(page.wait_text("Synchronisation terminée.", 240s), "") << world.diagnostics();
  shot("04-synced-once-up");
  ASSERT_EQ(page.click("Fermer"), "");
  EXPECT_EQ(install_matches(install, second), "");
  EXPECT_EQ(leftovers_text(world.tmp() / "data"), "");
  ASSERT_EQ(page.watch_texts(), "");
  ASSERT_EQ(page.click("Vérifier"), "");
  ASSERT_EQ(page.wait_seen("Installation vérifiée — modpack OK."), "");
}

}  // namespace
}  // namespace orvex::e2e

#endif
