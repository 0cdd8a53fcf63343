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
#include "shell/setup/page_driver.hpp"
#include "shell/webdriver_client.hpp"
#include "support/https_server.hpp"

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

// Waits in the page, at most 60 s, for `condition` (an expression) and returns `value` (an expression).
std::string wait_in_page(const std::string& base, const std::string& id, const std::string& condition,
                         const std::string& value, const std::string& what) {
  return run_script(base, id,
                    fmt::format("const end = Date.now() + 60000; while (Date.now() < end) {{ if ({}) return {};"
                                " await new Promise((r) => setTimeout(r, 50)); }} return 'timed out waiting for {}';",
                                condition, value, what));
}

// Clicks the button whose text holds `label`, in the page (no user gesture).
std::string click_button_containing(const std::string& base, const std::string& id, const std::string& label) {
  return wait_in_page(base, id,
                      fmt::format("[...document.querySelectorAll('button')].some((b) => b.textContent.includes('{0}') && !b.disabled)", label),
                      fmt::format("([...document.querySelectorAll('button')].find((b) => b.textContent.includes('{0}') && !b.disabled).click(), 'clicked')", label),
                      label);
}

// The text of the X CLIPBOARD selection of `display`, read through GTK on its own connection.
std::string clipboard_text(const std::string& display_name) {
  // GTK needs a display to start with; the test process has none of its own.
  if (!g_getenv("DISPLAY")) g_setenv("DISPLAY", display_name.c_str(), TRUE);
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

TEST(PagePages, NewsSettingsSupportAndTheWizardInTheRealLauncher) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
  auto driver_path = testing::webdriver_binary();
  ASSERT_TRUE(driver_path) << "WebKitWebDriver is missing (package webkit2gtk-driver)";
  DesktopSession desktop(/*window_manager=*/false);
  ASSERT_EQ(desktop.failure(), "");
  testing::Env env = desktop.env;
  const test::TempDir& tmp = desktop.tmp;

  const std::string backend_host(hosts::origin_host(hosts::kBackendOrigin));
  const std::vector<std::string> vendors = {std::string(hosts::origin_host(build::adoptium_api_url)),
                                            std::string(hosts::origin_host(build::azul_api_url))};
  const std::string article_link = fmt::format("https://{}/patch-notes/42", hosts::kGameNetworkDomain);
  const std::string address = fmt::format("127.0.0.{}", 2 + ::getpid() % 250);
  std::vector<std::string> names = {backend_host};
  names.insert(names.end(), vendors.begin(), vendors.end());
  HttpsTestServer server(HttpsTestServer::Options{.hosts = names, .bind_address = address, .port = 443});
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
  testing::PageDriver page = testing::start_page_driver(*driver_path, env, tmp, address, names, server.ca_file(), opened);
  ASSERT_EQ(page.failure, "");
  const std::string& base = page.base;
  const std::string& id = page.id;

  // Signed in through the browser hand-off: the first xdg-open line.
  EXPECT_NE(click_button_containing(base, id, "Se connecter avec Microsoft").find("clicked"), std::string::npos);
  ASSERT_TRUE(wait_until([&] { return read_text(opened).ends_with('\n'); }, 60s)) << "xdg-open was never called";
  EXPECT_NE(wait_in_page(base, id, "location.hash === '#/wizard' && document.querySelector('[data-page=wizard]')",
                         "location.hash", "the wizard").find("#/wizard"), std::string::npos);

  // The wizard: privacy, language, then the Java step installs by itself once (no Java 21 here: the
  // vendors' APIs answer 404, so the install fails and is not repeated).
  run_script(base, id, "document.querySelectorAll('input[type=checkbox]').forEach((b) => b.click()); return 'ticked';");
  EXPECT_NE(click_button_containing(base, id, "Continuer").find("clicked"), std::string::npos);
  EXPECT_NE(wait_in_page(base, id, "document.body.textContent.includes('Choisissez la langue')", "'language'", "the language step")
                .find("language"), std::string::npos);
  EXPECT_NE(click_button_containing(base, id, "Continuer").find("clicked"), std::string::npos);
  const std::string failed = wait_in_page(base, id, "document.body.textContent.includes('Installation échouée')",
                                          "'install failed'", "the automatic install to end");
  EXPECT_NE(failed.find("install failed"), std::string::npos) << failed;
  auto vendor_requests = [&] {
    auto all = server.requests();
    return std::count_if(all.begin(), all.end(), [&](const auto& r) { return is_java_vendor(r, vendors); });
  };
  const auto asked = vendor_requests();
  EXPECT_GT(asked, 0) << "the host was never asked to install Java";
  EXPECT_NE(click_button_containing(base, id, "Continuer").find("clicked"), std::string::npos);
  EXPECT_NE(click_button_containing(base, id, "Terminer et jouer").find("clicked"), std::string::npos);
  EXPECT_NE(wait_in_page(base, id, "location.hash === '#/home'", "location.hash", "home").find("#/home"), std::string::npos);
  EXPECT_EQ(vendor_requests(), asked) << "a second install started by itself";

  // News: a click on a child of an article link goes to xdg-open; the window stays on the page.
  const std::string news = wait_in_page(base, id, "(location.hash = '#/news', document.querySelector('.news-body a b'))",
                                        "(document.querySelector('.news-body a b').click(), 'clicked')", "the article link");
  EXPECT_NE(news.find("clicked"), std::string::npos) << news;
  ASSERT_TRUE(wait_until([&] { return read_text(opened).find(article_link + "\n") != std::string::npos; }, 60s))
      << read_text(opened);
  const std::string after = run_script(base, id, "return location.hash + ' forms=' + document.forms.length;");
  EXPECT_NE(after.find("#/news forms=0"), std::string::npos) << after;

  // Support: report, upload to the test server, the code shown; "Copier le code" by a real click.
  run_script(base, id, "location.hash = '#/support'; return 'ok';");
  EXPECT_NE(click_button_containing(base, id, "Générer un rapport de support").find("clicked"), std::string::npos);
  EXPECT_NE(click_button_containing(base, id, "Envoyer au support Orvex").find("clicked"), std::string::npos);
  const std::string code = wait_in_page(base, id, "document.body.textContent.includes('OU-5TEST')", "'code shown'", "the support code");
  EXPECT_NE(code.find("code shown"), std::string::npos) << code;
  EXPECT_TRUE(server.wait_for_request("/api/support/logs", 1s));
  const testing::Reply element = request("POST", base + "/session/" + id + "/element",
                                         R"({"using":"xpath","value":"//button[contains(., 'Copier le code')]"})");
  const std::string element_id = testing::json_string_member(element.body, "element-6066-11e4-a52e-4f735466cecf");
  ASSERT_FALSE(element_id.empty()) << element.body;
  EXPECT_EQ(request("POST", base + "/session/" + id + "/element/" + element_id + "/click", "{}").status, 200);
  EXPECT_NE(wait_in_page(base, id, "document.body.textContent.includes('Code copié !')", "'copied'", "the copy notice")
                .find("copied"), std::string::npos);
  EXPECT_EQ(clipboard_text(env["DISPLAY"]), "OU-5TEST");

  // Settings: the reset asks through WebKit's dialog; accepted, the guard leads to the wizard.
  run_script(base, id, "location.hash = '#/settings'; return 'ok';");
  EXPECT_NE(wait_in_page(base, id, "[...document.querySelectorAll('button')].some((b) => b.textContent === 'Réinitialiser')",
                         "(setTimeout(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Réinitialiser').click(), 0), 'armed')",
                         "the reset button").find("armed"), std::string::npos);
  testing::Reply alert;
  ASSERT_TRUE(wait_until([&] { return (alert = request("GET", base + "/session/" + id + "/alert/text")).status == 200; }, 30s))
      << alert.body;
  EXPECT_NE(alert.body.find("Réinitialiser tous les paramètres ?"), std::string::npos) << alert.body;
  EXPECT_EQ(request("POST", base + "/session/" + id + "/alert/accept", "{}").status, 200);
  EXPECT_NE(wait_in_page(base, id, "location.hash === '#/wizard'", "location.hash", "the wizard after reset").find("#/wizard"),
            std::string::npos);

  EXPECT_EQ(request("DELETE", base + "/session/" + id).status, 200);
  page.driver.signal(SIGTERM);
  page.driver.wait_exit(10s);
}

}  // namespace
}  // namespace orvex::shell

#endif
