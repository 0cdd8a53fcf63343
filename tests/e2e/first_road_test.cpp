// The road of a new player, in the real launcher, as the player goes it: the first start and the
// browser sign-in, the set-up wizard by keyboard with Java installed from the vendor, the first
// synchronisation, the game started and ended, a newer modpack by delta, a damaged file found and
// repaired, a support report sent, and the sign-out. Every step is checked on screen, on disk and
// in the stand-ins' logs, and photographed into the test's output folder.
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <set>

#include "base/json/parse.hpp"
#include "e2e/e2e_harness.hpp"
#include "e2e/player_steps.hpp"
#include "orvex/build_settings.hpp"
#include "support/temp_dir.hpp"

namespace orvex::e2e {
namespace {

using shell::testing::read_text;
using steps::install_matches;
using steps::linux_files;
using steps::session_pid;

std::vector<std::string> proc_list(pid_t pid, const char* name) {
  const std::string text = read_text(fs::path("/proc") / std::to_string(pid) / name);
  std::vector<std::string> items;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\0', start);
    items.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return items;
}

// Where the descriptors of `pid` lead.
std::set<std::string> descriptor_targets(pid_t pid) {
  std::set<std::string> targets;
  std::error_code error;
  for (const auto& fd : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", error)) {
    std::error_code gone;
    if (auto target = fs::read_symlink(fd.path(), gone); !gone) targets.insert(target.string());
  }
  return targets;
}

// The `state` of the last activity the Discord stand-in got ("" for a cleared one).
std::string last_activity_state(const test::DiscordPeer& peer) {
  const auto commands = peer.commands();
  for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
    if (it->cmd != "SET_ACTIVITY") continue;
    if (!it->activity) return "";
    const json::Value* state = it->activity->find("state");
    return state && state->if_string() ? *state->if_string() : "";
  }
  return "(none)";
}

// Waits until the open synchronisation window says it is done.
std::string sync_done(const Page& page) {
  return page.wait_until("[...document.querySelectorAll('[role=dialog]')].some((d) => d.innerText.includes('Synchronisation terminée.'))",
                         "the synchronisation window's end", 120s);
}

std::string secrets_in(const std::string& text, const std::vector<std::string>& secrets) {
  std::string found;
  for (const auto& secret : secrets) {
    if (text.find(secret) != std::string::npos) found += secret + " ";
  }
  return found;
}

TEST(FirstRoad, ANewPlayerGoesFromTheFirstStartToTheGameAndBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
  E2eWorld world("first_road");
  ASSERT_EQ(world.failure(), "");
  test::BackendStandin& standin = world.standin();
  const Player& player = world.player();

  world.answer_backend_basics();
  const GameRelease first = make_game_release(world.tmp() / "release-1.4.0", "1.4.0");
  world.publish(first);
  const std::string java_digest = world.offer_java_21();
  world.grant_launcher_token();
  world.accept_support_uploads("OU-E2E42");

  // The first sync: one mod waits on the file host until the progress has been looked at.
  const auto held = std::find_if(first.files.begin(), first.files.end(),
                                 [](const auto& f) { return f.path == "mods/mod-000.jar"; });
  ASSERT_NE(held, first.files.end());
  standin.serve(standin.file_host(), "/f/" + held->sha256, first.bytes_of(held->path), {{.hold = true}});

  ASSERT_EQ(world.start_launcher(), "");
  Page& page = world.page();
  auto shot = [&](const std::string& name) { EXPECT_EQ(page.screenshot(name), "") << name; };

  // 1. The first start: the sign-in page with the backend's status.
  ASSERT_EQ(page.wait_text("Serveur en ligne · 23 ms"), "") << world.diagnostics();
  shot("01-sign-in");
  ASSERT_EQ(page.click("Se connecter avec Microsoft"), "");
  ASSERT_EQ(page.wait_until("location.hash === '#/wizard' && document.querySelector('[data-page=wizard]')", "the wizard"), "")
      << world.diagnostics();
  {
    const auto urls = world.opened_urls();
    const auto flows = standin.completed_flows();
    ASSERT_EQ(flows.size(), 1u) << "the browser's visit completed no flow, or more than one";
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], std::string(build::backend_base_url) + "/auth/microsoft?flowId=" + flows[0]);
    // The page polled that flow and no other.
    std::set<std::string> polled;
    for (const auto& r : world.requests_to(standin.backend_host(), "/api/auth/session/")) polled.insert(r.path);
    EXPECT_EQ(polled, std::set<std::string>{"/api/auth/session/" + flows[0]});
  }
  ASSERT_TRUE(shell::testing::wait_until(
      [&] { return read_text(world.store_file()).find("\"encrypted\"") != std::string::npos; }, 30s))
      << read_text(world.store_file());
  EXPECT_EQ(secrets_in(read_text(world.store_file()), player.secrets()), "") << "in clear in the store file";

  // 2. The wizard, by keyboard.
  ASSERT_EQ(page.wait_text("J'ai lu et j'accepte"), "");
  shot("02-wizard-terms");
  ASSERT_EQ(page.tab_to("J'ai lu et j'accepte"), "");
  ASSERT_EQ(page.press({kSpace}), "");
  ASSERT_EQ(page.tab_to("Je déclare avoir au moins 15 ans"), "");
  ASSERT_EQ(page.press({kSpace}), "");
  ASSERT_EQ(page.tab_to("Continuer"), "");
  ASSERT_EQ(page.press({kEnter}), "");
  ASSERT_EQ(page.wait_text("Choisissez la langue du launcher."), "");
  ASSERT_EQ(page.tab_to("Continuer"), "");
  ASSERT_EQ(page.press({kEnter}), "");
  // Java: no Java 21 on this machine, so the wizard installs it by itself from the vendor.
  ASSERT_EQ(page.wait_text("✓ Java installé automatiquement", 120s), "") << world.diagnostics();
  shot("03-wizard-java");
  {
    const auto asked = world.requests_to(standin.adoptium_host(), "/v3/binary/");
    ASSERT_EQ(asked.size(), 1u) << "the Java archive was not fetched once";
    EXPECT_EQ(asked[0].status, 200);
    const fs::path runtime = world.data_dir() / "java" / "21";
    ASSERT_TRUE(fs::exists(runtime)) << "no runtime in the data folder";
    const auto java = shell::testing::run_command({(runtime / "bin" / "java").string(), "-version"}, {{"PATH", "/usr/bin:/bin"}});
    EXPECT_NE(java.err.find("21.0.5"), std::string::npos) << java.err;
    EXPECT_NE(world.desktop().log().find("SHA256 verified for"), std::string::npos)
        << "the log names no check of the archive's digest " << java_digest;
  }
  ASSERT_EQ(page.tab_to("Continuer"), "");
  ASSERT_EQ(page.press({kEnter}), "");
  ASSERT_EQ(page.wait_text("4 Go"), "");
  ASSERT_EQ(page.tab_to("4 Go"), "");
  ASSERT_EQ(page.press({kSpace}), "");
  shot("04-wizard-memory");
  ASSERT_EQ(page.tab_to("Terminer et jouer"), "");
  ASSERT_EQ(page.press({kEnter}), "");
  ASSERT_EQ(page.wait_until("location.hash === '#/home'", "home"), "");
  ASSERT_EQ(page.wait_text("Bienvenue, " + player.username), "");
  ASSERT_EQ(page.wait_text("Patch 42 : les forges d’Ulmar"), "");
  ASSERT_EQ(page.wait_text("Serveur en ligne"), "");
  shot("05-home");

  // 3. The first synchronisation, from nothing.
  ASSERT_EQ(page.click("Synchroniser"), "");
  // Every other file served, and the held one asked and waiting.
  ASSERT_TRUE(shell::testing::wait_until(
      [&] {
        std::size_t served = 0;
        for (const auto& r : standin.requests()) served += r.host == standin.file_host() && (r.status == 200 || r.status == 206);
        return served + 1 >= linux_files(first) && standin.held() == 1;
      },
      120s))
      << page.text() << world.diagnostics();
  ASSERT_EQ(page.wait_until("(() => { const b = document.querySelector('.sync-progress [role=progressbar]');"
                            " const v = b ? Number(b.getAttribute('aria-valuenow')) : 0; return v >= 1 && v <= 99; })()",
                            "the progress between 1 and 99 %"),
            "");
  shot("06-sync-progress");
  standin.release_holds();
  ASSERT_EQ(sync_done(page), "") << world.diagnostics();
  shot("07-sync-done");
  const auto install_found = world.install_dir();
  ASSERT_TRUE(install_found) << "no install under " << world.tmp() / "data";
  const fs::path install = *install_found;
  EXPECT_EQ(install_matches(install, first), "");
  EXPECT_EQ(sync_leftovers(world.tmp() / "data"), std::vector<fs::path>{});
  ASSERT_EQ(page.click("Fermer"), "");

  // 4. The game.
  ASSERT_TRUE(world.discord().wait_for([](const auto& c) { return !c.empty(); }, 30s)) << "no activity reached Discord";
  ASSERT_EQ(page.watch_texts(), "");
  ASSERT_EQ(page.click("Lancer le Jeu"), "");
  ASSERT_TRUE(shell::testing::wait_until([&] { return fs::exists(install / "fake-game-report.json"); }, 180s))
      << page.text() << world.diagnostics();
  const auto game_pid = session_pid(world.session_file());
  ASSERT_TRUE(game_pid) << read_text(world.session_file());
  {
    const auto environ = proc_list(*game_pid, "environ");
    EXPECT_EQ(std::count(environ.begin(), environ.end(), "ORVEX_LAUNCHER_SESSION=" + player.session_token), 1);
    for (const auto& entry : environ) {
      EXPECT_EQ(entry.find("SIGNING_KEY"), std::string::npos) << entry;
      EXPECT_EQ(secrets_in(entry, {player.refresh_token}), "") << entry;
    }
    // No descriptor of the launcher's reached the game: none of its sockets, pipes or event files,
    // and none of its own files.
    const fs::path fds = fs::path("/proc") / std::to_string(*game_pid) / "fd";
    EXPECT_EQ(fs::read_symlink(fds / "0"), "/dev/null");
    const auto launcher = world.launcher_pid();
    ASSERT_TRUE(launcher) << "the launcher's process was not found";
    const auto launcher_targets = descriptor_targets(*launcher);
    for (const auto& target : descriptor_targets(*game_pid)) {
      const bool kernel_object = target.starts_with("socket:") || target.starts_with("pipe:") || target.starts_with("anon_inode:");
      EXPECT_FALSE(kernel_object && launcher_targets.contains(target)) << target << ": the launcher's descriptor reached the game";
      EXPECT_FALSE(target.starts_with(world.data_dir().string()) &&
                   !target.starts_with((world.data_dir() / "logs").string()) && !target.starts_with(install.string()) &&
                   !target.starts_with((world.data_dir() / "java").string()))
          << target;
    }
  }
  ASSERT_TRUE(shell::testing::wait_until([&] { return last_activity_state(world.discord()) == "En aventure sur Orvex Ulmar"; }, 30s))
      << last_activity_state(world.discord());
  ASSERT_EQ(page.wait_seen("Minecraft est lancé."), "");
  shot("08-game-running");
  // While it runs, the page will not touch the modpack.
  ASSERT_EQ(page.click("Réparer le jeu"), "");
  ASSERT_EQ(page.wait_seen("Minecraft est encore en cours d’exécution. Fermez complètement le jeu avant de réparer le modpack."), "");
  // The player leaves the game.
  test::write_whole_file(install / "fake-game.stop", "\n");
  ASSERT_TRUE(shell::testing::wait_until([&] { return !fs::exists(world.session_file()); }, 60s)) << "the session file stayed";
  // The game's activity goes with it: the launcher clears what it showed and hangs up.
  ASSERT_TRUE(shell::testing::wait_until([&] { return last_activity_state(world.discord()).empty(); }, 30s))
      << "the activity stayed " << last_activity_state(world.discord());
  // …and the page knows: the repair it refused now runs.
  ASSERT_EQ(page.click("Réparer le jeu"), "");
  ASSERT_EQ(page.wait_seen("Réparation terminée · 0 fichier(s) récupéré(s)."), "");
  shot("09-game-ended");

  // 5. A newer modpack: one mod changed, one gone, one new.
  const GameRelease second = next_release(first, world.tmp() / "release-1.5.0", "1.5.0", {"mods/mod-001.jar"},
                                          {"mods/mod-002.jar"}, {"mods/mod-004.jar"});
  world.publish(second);
  world.publish_delta(first, second);
  standin.clear_requests();
  ASSERT_EQ(page.click_css("a.nav-item[href='#/modpack']"), "");
  ASSERT_EQ(page.click("Rafraîchir"), "");
  ASSERT_EQ(page.wait_text("Manifest v1.5.0"), "");
  shot("10-update-offered");
  ASSERT_EQ(page.click("Synchroniser"), "");
  ASSERT_EQ(sync_done(page), "") << world.diagnostics();
  shot("11-update-synced");
  ASSERT_EQ(page.click("Fermer"), "");
  {
    const auto deltas = world.requests_to(standin.file_host(), "/api/manifest/delta");
    const auto bundles = world.requests_to(standin.file_host(), "/api/manifest/bundle");
    ASSERT_EQ(deltas.size(), 1u) << world.diagnostics();
    EXPECT_NE(deltas[0].query.find("from=1.4.0"), std::string::npos) << deltas[0].query;
    ASSERT_EQ(bundles.size(), 1u) << "the delta bundle was not asked";
    EXPECT_EQ(bundles[0].status, 200);
  }
  EXPECT_EQ(install_matches(install, second), "");
  EXPECT_FALSE(fs::exists(install / "mods" / "mod-002.jar"));
  EXPECT_EQ(sync_leftovers(world.tmp() / "data"), std::vector<fs::path>{});

  // 6. A damaged file.
  test::write_whole_file(install / "mods" / "mod-003.jar", "damaged");
  const auto damaged = std::find_if(second.files.begin(), second.files.end(),
                                    [](const auto& f) { return f.path == "mods/mod-003.jar"; });
  ASSERT_NE(damaged, second.files.end());
  ASSERT_EQ(page.watch_texts(), "");
  ASSERT_EQ(page.click("Vérifier"), "");
  ASSERT_EQ(page.wait_seen("0 manquant(s) · 1 corrompu(s)"), "");
  shot("12-verify-damaged");
  standin.clear_requests();
  ASSERT_EQ(page.click("Réparer"), "");
  ASSERT_EQ(page.wait_seen("Réparation: 1 fichier(s) restauré(s)."), "") << world.diagnostics();
  {
    const auto fetched = world.requests_to(standin.file_host(), "/f/");
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].path, "/f/" + damaged->sha256);
  }
  ASSERT_EQ(page.click("Fermer"), "");
  ASSERT_EQ(page.watch_texts(), "");
  ASSERT_EQ(page.click("Vérifier"), "");
  ASSERT_EQ(page.wait_seen("Installation vérifiée — modpack OK."), "");
  EXPECT_EQ(install_matches(install, second), "");
  shot("13-repaired");

  // 7. Support.
  ASSERT_EQ(page.click_css("a.nav-item[href='#/home']"), "");
  // Home lays itself out as its parts arrive; the link is clicked once the last of them is there.
  ASSERT_EQ(page.wait_text("Launcher v" + std::string(build::version) + " publié le"), "");
  ASSERT_EQ(page.click_css("a.home-support"), "");
  ASSERT_EQ(page.wait_until("location.hash === '#/support'", "the support page"), "");
  // The page tests the connectivity on arrival, and its summary then pushes the report card down: a
  // click in flight while that happens lands beside the button. It is clicked once the test is over.
  ASSERT_EQ(page.wait_until("document.querySelector('.support-probe') && !document.querySelector(\".support-probe[data-status='pending']\")",
                            "the end of the connectivity test"),
            "");
  ASSERT_EQ(page.click("Générer un rapport de support"), "");
  ASSERT_EQ(page.wait_text("Rapport généré"), "");
  ASSERT_EQ(page.click("Envoyer au support Orvex"), "");
  ASSERT_EQ(page.wait_text("OU-E2E42"), "");
  shot("14-support-sent");
  {
    const auto uploads = world.requests_to(standin.backend_host(), "/api/support/logs");
    ASSERT_EQ(uploads.size(), 1u);
    const auto zip = multipart_file(uploads[0].body);
    ASSERT_TRUE(zip) << "no file part in the upload";
    const fs::path saved = world.tmp() / "support-report.zip";
    test::write_whole_file(saved, *zip);
    const ZipListing listing = read_zip_with_python(saved);
    ASSERT_EQ(listing.error, "");
    EXPECT_TRUE(std::any_of(listing.names.begin(), listing.names.end(),
                            [](const std::string& n) { return n.find("launcher.log") != std::string::npos; }))
        << fmt::format("{}", fmt::join(listing.names, ", "));
    EXPECT_EQ(secrets_in(listing.all_text, player.secrets()), "") << "tokens in the support report";
    EXPECT_EQ(listing.all_text.find((world.tmp() / "home").string()), std::string::npos) << "the home folder's path";
  }

  // 8. A second account, then the sign-out: the sign-in page lists the account that stays.
  Player alex;
  alex.username = "Alex";
  alex.uuid = "1a2b3c4d5e6f708192a3b4c5d6e7f801";
  alex.access_token = "e2e-access-token-ms-alex-4Hq8Wm2R";
  alex.refresh_token = "e2e-refresh-token-ms-alex-9Lk3Vt6P";
  standin.sign_in_with(alex.session_json());
  ASSERT_EQ(page.click_css("button[aria-haspopup='menu']"), "");
  ASSERT_EQ(page.click("＋ Ajouter un compte"), "");
  ASSERT_EQ(page.click("Ajouter un compte Microsoft"), "");
  ASSERT_EQ(page.wait_text("Bienvenue, Alex"), "") << world.diagnostics();
  ASSERT_EQ(standin.completed_flows().size(), 2u);
  ASSERT_EQ(page.click_css("button[aria-haspopup='menu']"), "");
  ASSERT_EQ(page.click("Se déconnecter"), "");
  ASSERT_EQ(page.wait_text("Se connecter avec Microsoft"), "");
  ASSERT_EQ(page.wait_text("Comptes enregistrés"), "");
  ASSERT_EQ(page.wait_until("[...document.querySelectorAll('.saved-account strong')].map((e) => e.textContent).join(',') === '" +
                                player.username + "'",
                            "the saved account of " + player.username + " alone"),
            "");
  shot("15-signed-out");
  std::vector<std::string> secrets = player.secrets();
  for (const auto& secret : alex.secrets()) secrets.push_back(secret);
  EXPECT_EQ(secrets_in(read_text(world.store_file()), secrets), "") << "in clear in the store file";
}

}  // namespace
}  // namespace orvex::e2e

#endif
