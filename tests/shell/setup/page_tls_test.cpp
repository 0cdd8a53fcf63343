// The real launcher's page against a backend that offers only TLS 1.1: the web view refuses it, as
// the host's own clients do, whether or not the environment already names a GnuTLS priority (one
// that allows TLS 1.1 included). The sign-in's poll then fails with the page's network text, and the
// server never sees a request.
//
// Set up by page_driver.hpp: WebKitWebDriver in a private mount namespace where the backend's host
// name resolves to the loopback server and the test CA is trusted.
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include <fmt/format.h>

#include <optional>
#include <ostream>
#include <string>

#include "shell/bridge/web_hosts.hpp"
#include "shell/bridge/web_tls.hpp"
#include "shell/desktop_session.hpp"
#include "shell/page_session.hpp"
#include "shell/setup/page_driver.hpp"
#include "shell/webdriver_client.hpp"
#include "support/https_server.hpp"

namespace orvex::shell {
namespace {

using namespace std::chrono_literals;
using test::HttpsTestServer;
using testing::json_reply;
using testing::Page;

constexpr std::string_view kUnreachable =
    "Impossible de contacter le serveur Orvex Ulmar. Vérifiez votre connexion internet.";

struct Inherited {
  const char* name;
  std::optional<std::string> priority;  // G_TLS_GNUTLS_PRIORITY as the launcher finds it
};

void PrintTo(const Inherited& inherited, std::ostream* out) { *out << inherited.name; }

class PageTls : public testing::PageTest, public ::testing::WithParamInterface<Inherited> {};

TEST_P(PageTls, ABackendOfferingOnlyTls11IsRefused) {
  if (GetParam().priority) env[kWebTlsPriorityVariable] = *GetParam().priority;

  const std::string backend_host(hosts::origin_host(hosts::kBackendOrigin));
  HttpsTestServer server(
      HttpsTestServer::Options{.hosts = {backend_host}, .bind_address = "", .port = 443, .only_tls_1_1 = true});
  // Were the page let through, it would hear a server online and a sign-in still pending.
  server.route("GET", "/api/status", [](const HttpsTestServer::Request& r) {
    return json_reply(r, R"({"success":true,"data":{"online":true,"ping":23,"players":{"online":3,"max":50}}})");
  });
  server.fallback([](const HttpsTestServer::Request& r) {
    return json_reply(r, R"({"success":true,"data":{"status":"pending"}})");
  });

  const auto opened = desktop->tmp / "xdg-open.log";
  testing::LauncherDriver page =
      testing::start_page_driver(driver_path, env, desktop->tmp, server.address(), {backend_host}, server.ca_file(), opened);
  ASSERT_EQ(page.failure, "");
  const Page ui(page.base, page.id, testing::page_screenshots_dir());

  EXPECT_EQ(ui.click("Se connecter avec Microsoft"), "");
  const std::string shown = fmt::format("document.body.innerText.includes('{}')", kUnreachable);
  const bool settled = testing::wait_until([&] { return !server.requests().empty() || ui.eval(shown) == "true"; }, 60s);
  EXPECT_TRUE(settled) << "neither a request nor the network text; the page shows:\n" << ui.text();
  EXPECT_EQ(ui.eval(shown), "true") << ui.text();
  EXPECT_TRUE(server.requests().empty()) << server.requests().front().target;
  EXPECT_GT(server.failed_handshakes(), 0u);

  EXPECT_EQ(testing::request("DELETE", page.base + "/session/" + page.id).status, 200);
  page.driver.signal(SIGTERM);
  page.driver.wait_exit(10s);
}

INSTANTIATE_TEST_SUITE_P(Environments, PageTls,
                         ::testing::Values(Inherited{"Unset", std::nullopt},
                                           Inherited{"AllowingTls11", "NORMAL:+VERS-TLS1.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex::shell

#endif
