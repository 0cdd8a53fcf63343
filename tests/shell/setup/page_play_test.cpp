// The real launcher shows its home page (news, server status, the manifest's name), then synchronises
// the modpack from its modpack page, against a loopback backend and CDN: a manifest signed with the
// test key (carrying 1.0, an integer above 2^53 and an escaped letter, which only the text as received
// keeps), the files on disk, and the page hidden once the window is closed to the tray.
//
// The verification, the damaged file found and the repair are the first road's (tests/e2e/
// first_road_test.cpp, step 6), with the same texts on screen and the install checked on disk.
//
// As page_driver.hpp sets it up, WebKitWebDriver runs in a private mount namespace where the backend's
// and the CDN's host names resolve to the loopback server and the test CA is trusted (root only, as in CI).
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include <fmt/format.h>

#include <chrono>

#include "base/hashing/file_sha256.hpp"
#include "orvex/build_settings.hpp"
#include "shell/bridge/web_hosts.hpp"
#include "shell/desktop_session.hpp"
#include "shell/page_session.hpp"
#include "shell/setup/page_driver.hpp"
#include "shell/webdriver_client.hpp"
#include "support/https_server.hpp"
#include "support/manifest_signer.hpp"
#include "support/tls_certificates.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HttpsTestServer;
using testing::json_reply;
using testing::Page;
using testing::read_text;
using testing::request;
using testing::wait_until;
using testing::write_text;

using PagePlay = testing::PageTest;

TEST_F(PagePlay, TheRealLauncherShowsHomeThenSynchronisesFromTheModpackPage) {
  const test::TempDir& tmp = desktop->tmp;

  const std::string backend_host(hosts::origin_host(hosts::kBackendOrigin));
  const std::string cdn_host(build::trusted_launcher_hosts[0]);
  HttpsTestServer server(HttpsTestServer::Options{.hosts = {backend_host, cdn_host}, .bind_address = "", .port = 443});

  // Two files on the CDN; the manifest signed over the canonical form of its text.
  const std::string mod = "alpha mod bytes\n";
  const std::string config = "setting = true\n";
  write_text(tmp / "mod.bin", mod);
  write_text(tmp / "config.bin", config);
  const std::string mod_sha = hashing::file_sha256_hex(tmp / "mod.bin").value();
  const std::string config_sha = hashing::file_sha256_hex(tmp / "config.bin").value();
  const std::string cdn = fmt::format("https://{}/packs/ulmar", cdn_host);
  const std::string files = fmt::format(
      R"([{{"path": "mods/alpha-1.0.0.jar", "sha256": "{}", "size": {}, "url": "{}/mods/alpha-1.0.0.jar"}},)"
      R"({{"path": "config/ulmar.toml", "sha256": "{}", "size": {}, "url": "{}/config/ulmar.toml"}}])",
      mod_sha, mod.size(), cdn, config_sha, config.size(), cdn);
  std::string text = test::manifest_text("1.4.0", files);
  text.replace(text.find(R"("baseUrl": "https://cdn.orvex.test/packs/ulmar")"),
               std::string_view(R"("baseUrl": "https://cdn.orvex.test/packs/ulmar")").size(), fmt::format(R"("baseUrl": "{}")", cdn));
  text.replace(text.find(R"("requireSignature": true)"), std::string_view(R"("requireSignature": true)").size(),
               R"("extra": {"ratio": 1.0, "big": 9007199254740993, "text": "\u00e9"}, "requireSignature": true)");
  const std::string signed_manifest = test::ManifestSigner::fixture().sign(text);

  const fs::path opened = tmp / "xdg-open.log";
  server.route("GET", "/api/status", [](const HttpsTestServer::Request& r) {
    return json_reply(r, R"({"success":true,"data":{"online":true,"ping":23,"players":{"online":3,"max":50}}})");
  });
  server.route("GET", "/api/news", [](const HttpsTestServer::Request& r) {
    return json_reply(r, R"({"success":true,"data":[{"id":"n1","title":"Patch 42","content":"<p>Résumé</p>","category":"Mise à jour"}]})");
  });
  server.route("GET", "/api/manifest", [&](const HttpsTestServer::Request& r) {
    return json_reply(r, R"({"success":true,"data":)" + signed_manifest + "}");
  });
  server.route("GET", "/packs/ulmar/mods/alpha-1.0.0.jar", [&](const HttpsTestServer::Request&) {
    return HttpsTestServer::Response{200, {}, mod};
  });
  server.route("GET", "/packs/ulmar/config/ulmar.toml", [&](const HttpsTestServer::Request&) {
    return HttpsTestServer::Response{200, {}, config};
  });
  server.fallback([&](const HttpsTestServer::Request& r) {
    if (!r.path.starts_with("/api/auth/session/")) return HttpsTestServer::Response{404, {}, ""};
    if (!fs::exists(opened)) return json_reply(r, R"({"success":true,"data":{"status":"pending"}})");
    return json_reply(r, R"({"success":true,"data":{"status":"success","session":{"mode":"microsoft","username":"Steve","offlineUsername":"","uuid":"uuid-steve","accessToken":"clear-access-token","refreshToken":"clear-refresh-token","userType":"msa"}}})");
  });

  // What the launcher finds in its private view of the machine: the host names, the CA, xdg-open.
  testing::LauncherDriver page = testing::start_page_driver(driver_path, env, tmp, server.address(),
                                                             {backend_host, cdn_host}, server.ca_file(), opened);
  ASSERT_EQ(page.failure, "");
  const std::string& base = page.base;
  const std::string& id = page.id;
  const Page ui(base, id, testing::page_screenshots_dir());

  // Signed in through the browser hand-off, then the set-up marked done in the host's store.
  EXPECT_EQ(ui.click("Se connecter avec Microsoft"), "");
  ASSERT_TRUE(wait_until([&] { return read_text(opened).ends_with('\n'); }, 60s)) << "xdg-open was never called";
  ASSERT_EQ(ui.wait_until("location.hash === '#/wizard'", "the wizard"), "");
  const std::string prepared = ui.run(
      "const ipc = window.__ORVEX_IPC__; const rid = await ipc.invoke('plugin:store|load', { path: 'orvex-ulmar-launcher.json' });"
      " const [stored] = await ipc.invoke('plugin:store|get', { rid, key: 'settings' });"
      " const settings = stored || {}; settings.setupCompleted = true;"
      " await ipc.invoke('plugin:store|set', { rid, key: 'settings', value: settings });"
      " await ipc.invoke('plugin:store|save', { rid }); location.hash = '#/home'; location.reload(); return 'prepared';");
  ASSERT_NE(prepared.find("prepared"), std::string::npos) << prepared;

  // Home: the news, the server's status and the manifest's name from the backend.
  for (const char* shown : {"Patch 42", "Serveur en ligne"}) ASSERT_EQ(ui.wait_text(shown), "");
  ASSERT_EQ(ui.wait_until("document.querySelector('.home-status-name')?.textContent.trim() === 'Ulmar'",
                          "the manifest's name on the status card"),
            "");
  EXPECT_EQ(ui.screenshot("webkit-home"), "");

  // The modpack page, opened afresh: its files, then a real sync.
  ui.run("location.hash = '#/modpack'; location.reload(); return 'moved';");
  ASSERT_EQ(ui.wait_text("2 fichier(s)"), "");
  EXPECT_EQ(ui.click("Synchroniser"), "");
  ASSERT_EQ(ui.wait_text("Synchronisation terminée."), "");
  EXPECT_EQ(ui.screenshot("webkit-modpack-synced"), "");
  // Wherever the host put the pack under its data folder.
  fs::path install;
  for (const auto& entry : fs::recursive_directory_iterator(tmp / "data")) {
    if (entry.path().filename() == "alpha-1.0.0.jar" && entry.path().parent_path().filename() == "mods") {
      install = entry.path().parent_path().parent_path();
    }
  }
  ASSERT_FALSE(install.empty()) << "no synchronised file under " << (tmp / "data");
  EXPECT_EQ(install.filename(), "current");
  EXPECT_EQ(read_text(install / "mods" / "alpha-1.0.0.jar"), mod);
  EXPECT_EQ(read_text(install / "config" / "ulmar.toml"), config);
  EXPECT_EQ(ui.click("Fermer"), "");

  // Closed to the tray: the page reads hidden.
  const std::string hidden = ui.run(
      "document.querySelector('button[aria-label=\"close\"]').click(); const t0 = Date.now();"
      " for (;;) { if (document.visibilityState === 'hidden') return 'hidden';"
      " if (Date.now() - t0 > 30000) return 'still ' + document.visibilityState; await new Promise((r) => setTimeout(r, 50)); }");
  EXPECT_NE(hidden.find("\"hidden\""), std::string::npos) << hidden;

  EXPECT_EQ(request("DELETE", base + "/session/" + id).status, 200);
  page.driver.signal(SIGTERM);
  page.driver.wait_exit(10s);
}

}  // namespace
}  // namespace orvex::shell

#endif
