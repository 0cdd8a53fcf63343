// The real launcher runs the news, settings, support and first-run pages against a loopback backend:
// article links go through the host's open-URL rule to xdg-open and never navigate the window, the
// settings reset goes through WebKit's confirmation dialog, the support report is uploaded and its code
// lands in the X clipboard, and the wizard asks the host to install Java 21 exactly once by itself.
//
// Set up by page_driver.hpp: WebKitWebDriver in a private mount namespace where the backend's
// and the Java vendors' host names resolve to the loopback server and the test CA is trusted.
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include <fmt/format.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <fstream>

#include "base/json/parse.hpp"
#include "orvex/build_settings.hpp"
#include "shell/bridge/web_hosts.hpp"
#include "shell/desktop_session.hpp"
#include "shell/page_session.hpp"
#include "shell/setup/page_driver.hpp"
#include "shell/webdriver_client.hpp"
#include "support/https_server.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HttpsTestServer;
using testing::request;
using testing::json_reply;
using testing::Page;
using testing::read_text;
using testing::wait_until;
using testing::write_text;

// The text of the X CLIPBOARD selection of `display`, read through GTK on its own connection.
std::string clipboard_text(const std::string& display_name) {
  // GTK needs a display to start with; the test process has none of its own.
  if (!g_getenv("DISPLAY")) g_setenv("DISPLAY", display_name.c_str(), TRUE);
  // No accessibility bridge, as for the launcher under the session: started here, it looks for an
  // accessibility bus that no session of the test offers, and its failed search leaks in libdbus
  // and GLib.
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  if (!gtk_init_check(nullptr, nullptr)) return "(gtk unavailable)";
  GdkDisplay* display = gdk_display_open(display_name.c_str());
  if (!display) return "(display unavailable)";
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  std::string out = text ? text : "";
  g_free(text);
  gdk_display_close(display);
  return out;
}

bool is_java_vendor(const HttpsTestServer::Request& r, const std::vector<std::string>& vendors) {
  std::string host(r.header("Host").value_or(""));
  host = host.substr(0, host.find(':'));
  return std::find(vendors.begin(), vendors.end(), host) != vendors.end();
}

using PagePages = testing::PageTest;

TEST_F(PagePages, NewsSettingsSupportAndTheWizardInTheRealLauncher) {
  const test::TempDir& tmp = desktop->tmp;

  const std::string backend_host(hosts::origin_host(hosts::kBackendOrigin));
  const std::vector<std::string> vendors = {std::string(hosts::origin_host(build::adoptium_api_url)),
                                            std::string(hosts::origin_host(build::azul_api_url))};
  const std::string article_link = fmt::format("https://{}/patch-notes/42", hosts::kGameNetworkDomain);
  std::vector<std::string> names = {backend_host};
  names.insert(names.end(), vendors.begin(), vendors.end());
  HttpsTestServer server(HttpsTestServer::Options{.hosts = names, .bind_address = "", .port = 443});
  const fs::path opened = tmp / "xdg-open.log";
  server.route("GET", "/api/status", [](const HttpsTestServer::Request& r) {
    return json_reply(r, R"({"success":true,"data":{"online":true,"ping":23,"players":{"online":3,"max":50}}})");
  });
  server.route("GET", "/api/news", [&](const HttpsTestServer::Request& r) {
    return json_reply(r, fmt::format(R"({{"success":true,"data":[{{"id":"n1","title":"Patch 42","content":"<p>Résumé</p>",)"
                                     R"("fullContent":"<p>Voir <a href=\"{}\" target=\"_blank\"><b>les notes</b></a></p>)"
                                     R"(<form action=\"/x\"><input name=\"q\"><button>Envoyer</button></form>","category":"Mise à jour"}}]}})",
                                     article_link));
  });
  server.route("GET", "/health", [](const HttpsTestServer::Request& r) {
    return json_reply(r, R"({"success":true,"data":{"checks":{"api":"ok"}}})");
  });
  server.route("POST", "/api/support/logs", [](const HttpsTestServer::Request& r) {
    return json_reply(r, R"({"success":true,"data":{"code":"OU-5TEST","message":"ok"}})");
  });
  server.fallback([&](const HttpsTestServer::Request& r) {
    if (!r.path.starts_with("/api/auth/session/")) return HttpsTestServer::Response{404, {}, ""};
    if (!fs::exists(opened)) return json_reply(r, R"({"success":true,"data":{"status":"pending"}})");
    return json_reply(r, R"({"success":true,"data":{"status":"success","session":{"mode":"microsoft","username":"Steve","offlineUsername":"","uuid":"uuid-steve","accessToken":"a","refreshToken":"r","userType":"msa"}}})");
  });

  // What the launcher finds in its private view of the machine: the host names, the CA, xdg-open.
  testing::LauncherDriver page =
      testing::start_page_driver(driver_path, env, tmp, server.address(), names, server.ca_file(), opened);
  ASSERT_EQ(page.failure, "");
  const std::string& base = page.base;
  const std::string& id = page.id;
  const Page ui(base, id, testing::page_screenshots_dir());

  // Signed in through the browser hand-off: the first xdg-open line.
  EXPECT_EQ(ui.click("Se connecter avec Microsoft"), "");
  ASSERT_TRUE(wait_until([&] { return read_text(opened).ends_with('\n'); }, 60s)) << "xdg-open was never called";
  EXPECT_EQ(ui.wait_until("location.hash === '#/wizard' && document.querySelector('[data-page=wizard]')", "the wizard"), "");

  // The wizard: privacy, language, then the Java step installs by itself once (no Java 21 here: the
  // vendors' APIs answer 404, so the install fails and is not repeated).
  ui.run("document.querySelectorAll('input[type=checkbox]').forEach((b) => b.click()); return 'ticked';");
  EXPECT_EQ(ui.click("Continuer"), "");
  EXPECT_EQ(ui.wait_text("Choisissez la langue"), "");
  EXPECT_EQ(ui.click("Continuer"), "");
  EXPECT_EQ(ui.wait_text("Installation échouée"), "");
  auto vendor_requests = [&] {
    auto all = server.requests();
    return std::count_if(all.begin(), all.end(), [&](const auto& r) { return is_java_vendor(r, vendors); });
  };
  const auto asked = vendor_requests();
  EXPECT_GT(asked, 0) << "the host was never asked to install Java";
  EXPECT_EQ(ui.click("Continuer"), "");
  EXPECT_EQ(ui.click("Terminer et jouer"), "");
  EXPECT_EQ(ui.wait_until("location.hash === '#/home'", "home"), "");
  EXPECT_EQ(vendor_requests(), asked) << "a second install started by itself";

  // News: a click on a child of an article link goes to xdg-open; the window stays on the page.
  ui.run("location.hash = '#/news'; return 'ok';");
  EXPECT_EQ(ui.click_css(".news-body a b"), "");
  ASSERT_TRUE(wait_until([&] { return read_text(opened).find(article_link + "\n") != std::string::npos; }, 60s))
      << read_text(opened);
  const std::string after = ui.run("return location.hash + ' forms=' + document.forms.length;");
  EXPECT_NE(after.find("#/news forms=0"), std::string::npos) << after;

  // Support: report, upload to the test server, the code shown; "Copier le code" by a real click.
  // The connectivity summary, once every probe has answered, moves the report's button down: a
  // click aimed before it lands on whatever took the button's place.
  ui.run("location.hash = '#/support'; return 'ok';");
  EXPECT_EQ(ui.wait_until("document.querySelector('.support-summary')", "the connectivity summary"), "");
  EXPECT_EQ(ui.click("Générer un rapport de support"), "");
  EXPECT_EQ(ui.click("Envoyer au support Orvex"), "");
  EXPECT_EQ(ui.wait_text("OU-5TEST"), "");
  EXPECT_TRUE(server.wait_for_request("/api/support/logs", 1s));
  EXPECT_EQ(ui.watch_texts(), "");
  EXPECT_EQ(ui.click("Copier le code"), "");
  EXPECT_EQ(ui.wait_seen("Code copié !"), "");
  EXPECT_EQ(clipboard_text(env["DISPLAY"]), "OU-5TEST");

  // Settings: the reset asks through WebKit's dialog; accepted, the guard leads to the wizard. The
  // dialog holds the page's script until it is answered, so the click is made from a timer.
  ui.run("location.hash = '#/settings'; return 'ok';");
  const std::string reset = "[...document.querySelectorAll('button')].find((b) => b.textContent === 'Réinitialiser')";
  EXPECT_EQ(ui.wait_until(reset, "the reset button"), "");
  ui.run("setTimeout(() => " + reset + ".click(), 0); return 'armed';");
  testing::Reply alert;
  ASSERT_TRUE(wait_until([&] { return (alert = request("GET", base + "/session/" + id + "/alert/text")).status == 200; }, 30s))
      << alert.body;
  EXPECT_NE(alert.body.find("Réinitialiser tous les paramètres ?"), std::string::npos) << alert.body;
  EXPECT_EQ(request("POST", base + "/session/" + id + "/alert/accept", "{}").status, 200);
  EXPECT_EQ(ui.wait_until("location.hash === '#/wizard'", "the wizard after reset"), "");

  EXPECT_EQ(request("DELETE", base + "/session/" + id).status, 200);
  page.driver.signal(SIGTERM);
  page.driver.wait_exit(10s);
}

}  // namespace
}  // namespace orvex::shell

#endif
