// The real launcher shows its sign-in page against a loopback backend and signs a player in: the
// browser hand-off goes through the host's open-URL rule to xdg-open, and the session lands in the
// store file with its tokens encrypted.
//
// The launcher is unmodified: WebKitWebDriver runs in a private mount namespace where the backend's
// host name resolves to the loopback server and the test CA is trusted (root only, as in CI).
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include <fmt/format.h>

#include <atomic>
#include <fstream>

#include "base/codec/base64.hpp"
#include "base/json/parse.hpp"
#include "orvex/build_settings.hpp"
#include "shell/bridge/web_hosts.hpp"
#include "shell/desktop_session.hpp"
#include "shell/setup/page_driver.hpp"
#include "shell/webdriver_client.hpp"
#include "support/https_server.hpp"
#include "support/tls_certificates.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HttpsTestServer;
using testing::DesktopSession;
using testing::launcher_binary;
using testing::request;
using testing::json_reply;
using testing::read_text;
using testing::run_script;
using testing::wait_until;
using testing::write_text;


TEST(PageSignIn, TheRealLauncherSignsInThroughTheBrowserAndStoresTheTokensEncrypted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
  auto driver_path = testing::webdriver_binary();
  ASSERT_TRUE(driver_path) << "WebKitWebDriver is missing (package webkit2gtk-driver)";
  DesktopSession desktop(/*window_manager=*/false);
  ASSERT_EQ(desktop.failure(), "");
  testing::Env env = desktop.env;
  const test::TempDir& tmp = desktop.tmp;

  // The backend on 127.0.0.N:443, so the page's URLs need no port.
  const std::string backend_host(hosts::origin_host(hosts::kBackendOrigin));
  const std::string address = fmt::format("127.0.0.{}", 2 + ::getpid() % 250);
  HttpsTestServer server(HttpsTestServer::Options{.hosts = {backend_host}, .bind_address = address, .port = 443});
  const fs::path opened = tmp / "xdg-open.log";
  server.route("GET", "/api/status", [](const HttpsTestServer::Request& r) {
    return json_reply(r, R"({"success":true,"data":{"online":true,"ping":23,"players":{"online":3,"max":50}}})");
  });
  // Pending until the browser has been asked to open the flow, then the session.
  server.fallback([&](const HttpsTestServer::Request& r) {
    if (!r.path.starts_with("/api/auth/session/")) return HttpsTestServer::Response{404, {}, ""};
    if (!fs::exists(opened)) return json_reply(r, R"({"success":true,"data":{"status":"pending"}})");
    return json_reply(r, R"({"success":true,"data":{"status":"success","session":{"mode":"microsoft","username":"Steve","offlineUsername":"","uuid":"uuid-steve","accessToken":"clear-access-token","refreshToken":"clear-refresh-token","userType":"msa"}}})");
  });

  // What the launcher finds in its private view of the machine: the host names, the CA, xdg-open.
  testing::PageDriver page = testing::start_page_driver(*driver_path, env, tmp, address, {backend_host}, server.ca_file(), opened);
  ASSERT_EQ(page.failure, "");
  const std::string& base = page.base;
  const std::string& id = page.id;

  // The sign-in page with the stand-in's status.
  const std::string shown = run_script(base, id,
      "for (;;) { const tag = [...document.querySelectorAll('.tag')].find((e) => e.textContent.includes('Serveur en ligne'));"
      " if (tag) return tag.textContent; await new Promise((r) => setTimeout(r, 50)); }");
  EXPECT_NE(shown.find("Serveur en ligne · 23 ms"), std::string::npos) << shown;

  // What the player sees: the sign-in page with the server's status.
  const testing::Reply picture = request("GET", base + "/session/" + id + "/screenshot");
  if (picture.status == 200) {
    if (auto png = codec::decode_base64(testing::json_string_member(picture.body, "value"))) {
      const fs::path dir = fs::path(std::getenv("ORVEX_TEST_BINARY_DIR") ? std::getenv("ORVEX_TEST_BINARY_DIR") : ".") / "test-screenshots";
      fs::create_directories(dir);
      std::ofstream(dir / "webkit-sign-in.png", std::ios::binary)
          .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    }
  }

  const std::string clicked = run_script(base, id,
      "const button = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Se connecter avec Microsoft'));"
      " button.click(); return 'clicked';");
  EXPECT_NE(clicked.find("clicked"), std::string::npos) << clicked;
  // The stand-in's file exists as soon as its shell opens it: its line is whole once it ends.
  ASSERT_TRUE(wait_until([&] { return read_text(opened).ends_with('\n'); }, 60s)) << "xdg-open was never called";
  EXPECT_TRUE(read_text(opened).starts_with(std::string(hosts::kBackendOrigin) + "/auth/microsoft?flowId=")) << read_text(opened);

  const std::string landed = run_script(base, id,
      "for (;;) { if (location.hash === '#/wizard') return location.hash;"
      " const error = document.querySelector('.login-error'); if (error) return 'error: ' + error.textContent;"
      " await new Promise((r) => setTimeout(r, 50)); }");
  EXPECT_NE(landed.find("#/wizard"), std::string::npos) << landed;

  const fs::path store = tmp / "data" / std::string(build::app_identifier) / "orvex-ulmar-launcher.json";
  // The host writes the file shortly after the page's last change.
  auto encrypted_auth = [&] {
    auto parsed = json::parse(read_text(store));
    const json::Value* auth = parsed ? parsed->find("auth") : nullptr;
    const json::Value* flag = auth ? auth->find("encrypted") : nullptr;
    return flag && flag->if_bool() && *flag->if_bool();
  };
  ASSERT_TRUE(wait_until(encrypted_auth, 30s)) << read_text(store);
  const std::string file = read_text(store);
  EXPECT_EQ(file.find("clear-access-token"), std::string::npos);
  EXPECT_EQ(file.find("clear-refresh-token"), std::string::npos);

  EXPECT_EQ(request("DELETE", base + "/session/" + id).status, 200);
  page.driver.signal(SIGTERM);
  page.driver.wait_exit(10s);
}

}  // namespace
}  // namespace orvex::shell

#endif
