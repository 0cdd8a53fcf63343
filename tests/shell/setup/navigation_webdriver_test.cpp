// The real launcher's window keeps its page: driven by WebKitGTK's WebDriver, the page's own
// attempts to go elsewhere (a new address, a new window) leave it where it was, its bridge still
// answers, and the launcher logs the refusal.
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include <fstream>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "shell/desktop_session.hpp"
#include "shell/webdriver_client.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing;

// The value a script of the page gave back through the driver, as compact JSON.
std::string run_in_page(const std::string& base, const std::string& session, const std::string& script) {
  const std::string body = R"({"script":)" + json::to_compact(json::Value(script)) + R"(,"args":[]})";
  const Reply reply = request("POST", base + "/session/" + session + "/execute/async", body);
  if (reply.status != 200) return "status " + std::to_string(reply.status) + ": " + reply.body;
  const auto answer = json::parse(reply.body);
  const json::Value* value = answer ? answer->find("value") : nullptr;
  return value ? json::to_compact(*value) : reply.body;
}

TEST(NavigationWebDriver, TheRealWindowKeepsItsPage) {
  auto driver_path = webdriver_binary();
  ASSERT_TRUE(driver_path) << "WebKitWebDriver is missing (package webkit2gtk-driver)";
  ASSERT_TRUE(fs::exists(launcher_binary()));
  DesktopSession desktop(/*window_manager=*/false);
  ASSERT_EQ(desktop.failure(), "");

  // The foreign host resolves to loopback, where nothing answers on 443: were the navigation let
  // through, it would never leave this machine. The driver (and the launcher it starts) runs in a
  // mount namespace of its own that sees these hosts; the machine's file is left as it is.
  const fs::path hosts = desktop.tmp / "hosts";
  {
    std::ofstream out(hosts);
    out << read_text("/etc/hosts") << "\n127.0.0.1 evil.test\n";
  }
  LauncherDriver started = start_launcher_driver(
      [&](int port) {
        return std::vector<std::string>{"unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                                        R"(mount --bind "$0" /etc/hosts && exec "$1" --host=127.0.0.1 --port="$2")",
                                        hosts.string(), driver_path->string(), std::to_string(port)};
      },
      desktop.env, desktop.tmp / "driver.txt");
  ASSERT_EQ(started.failure, "");
  Child& driver = started.driver;
  const std::string& base = started.base;
  const std::string& id = started.id;
  // A script that never calls back fails within this, not at the test's time-out.
  ASSERT_EQ(request("POST", base + "/session/" + id + "/timeouts", R"({"script":20000})").status, 200);
  // The page's own routes live after the "#": whether it has moved to its sign-in route yet
  // depends on how far it has started, and either is the launcher's page.
  ASSERT_EQ(run_in_page(base, id, "arguments[0](location.href.split('#')[0]);"), R"("orvex://localhost/")");

  // A new address: refused, and the refusal is in the launcher's log.
  EXPECT_EQ(run_in_page(base, id, "location.href = 'https://evil.test/'; arguments[0](null);"), "null");
  EXPECT_TRUE(wait_until(
      [&] { return desktop.log().find("navigation away from the page refused: https://evil.test") != std::string::npos; },
      30s))
      << "the launcher never logged the refusal of https://evil.test/\n" << desktop.log();

  // A new window: none is made, the page's call gets nothing to talk to.
  EXPECT_EQ(run_in_page(base, id, "arguments[0](window.open('https://evil.test/popup') === null);"), "true");
  const Reply handles = request("GET", base + "/session/" + id + "/window/handles");
  ASSERT_EQ(handles.status, 200) << handles.body;
  const auto listed = json::parse(handles.body);
  ASSERT_TRUE(listed && listed->find("value") && listed->find("value")->is_array()) << handles.body;
  EXPECT_EQ(listed->find("value")->if_array()->size(), 1u) << handles.body;

  // Still the launcher's page, and its bridge answers a host command.
  EXPECT_EQ(run_in_page(base, id,
                        "const done = arguments[0]; const ipc = window.__ORVEX_IPC__;"
                        " if (!ipc) { done([location.href, 'no bridge']); return; }"
                        " ipc.invoke('is_auth_gated_build', {}).then((a) => done([document.title, location.href.split('#')[0], a]),"
                        " (e) => done([location.href, String(e)]));"),
            R"(["Orvex Ulmar Launcher","orvex://localhost/",true])");

  EXPECT_EQ(end_launcher_session(driver, base, id), "");
}

}  // namespace
}  // namespace orvex::shell

#endif
