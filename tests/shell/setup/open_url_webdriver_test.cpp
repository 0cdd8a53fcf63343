// The real launcher's opener under WebKitWebDriver: links far longer than any real one, on a host the
// rule allows, are refused with the opener's text and nothing is opened; the window then answers the
// next call, and a short link on the same host reaches the desktop's handler (a stand-in xdg-open
// first on PATH that writes each URL it is given to a file).
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include <fmt/format.h>

#include "shell/bridge/web_hosts.hpp"
#include "shell/desktop_session.hpp"
#include "shell/page_session.hpp"
#include "shell/setup/page_driver.hpp"
#include "shell/webdriver_client.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing;

TEST(OpenUrlWebDriver, LinksPastTheBoundAreRefusedAndTheWindowGoesOn) {
  auto driver_path = webdriver_binary();
  ASSERT_TRUE(driver_path) << "WebKitWebDriver is missing (package webkit2gtk-driver)";
  ASSERT_TRUE(fs::exists(launcher_binary()));
  DesktopSession desktop(/*window_manager=*/false);
  ASSERT_EQ(desktop.failure(), "");
  Env env = desktop.env;
  const fs::path opened = desktop.tmp / "xdg-open.log";
  put_xdg_open_standin(env, desktop.tmp.path(), opened);

  LauncherDriver started = start_launcher_driver(*driver_path, env, desktop.tmp / "driver.txt");
  ASSERT_EQ(started.failure, "");
  Child& driver = started.driver;
  const std::string& base = started.base;
  const std::string& id = started.id;
  ASSERT_EQ(request("POST", base + "/session/" + id + "/timeouts", R"({"script":60000})").status, 200);
  const Page page(base, id, page_screenshots_dir());

  // 100 KiB and 1 MiB on the backend's host, then a short link there: each answer's first 60
  // characters, or "opened".
  const std::string host(hosts::origin_host(hosts::kBackendOrigin));
  const std::string answers = page.run(fmt::format(
      "const ipc = window.__ORVEX_IPC__; const start = 'https://{}/';"
      " const open = (path) => ipc.invoke('plugin:shell|open', {{ path }})"
      "   .then(() => 'opened', (e) => String(e && e.message || e).slice(0, 60));"
      " const out = [];"
      " for (const size of [100 * 1024, 1024 * 1024]) out.push(await open(start + 'a'.repeat(size - start.length)));"
      " out.push(await open(start + 'aide'));"
      " return out;",
      host));
  const std::string refused = ("URL not allowed to be opened: https://" + host + "/" + std::string(60, 'a')).substr(0, 60);
  EXPECT_NE(answers.find(fmt::format(R"(["{0}","{0}","opened"])", refused)), std::string::npos) << answers;
  ASSERT_TRUE(wait_until([&] { return read_text(opened).ends_with('\n'); }, 30s)) << "xdg-open was never called";
  EXPECT_EQ(read_text(opened), "https://" + host + "/aide\n");

  EXPECT_EQ(end_launcher_session(driver, base, id), "");
}

}  // namespace
}  // namespace orvex::shell

#endif
