// The support commands in the real launcher's page, driven by WebKitGTK's WebDriver: a report is
// made in the data folder and the system panel's figures name this platform.
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include "base/json/parse.hpp"
#include "base/platform/platform_identity.hpp"
#include "shell/desktop_session.hpp"
#include "shell/webdriver_client.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing;

TEST(SupportWebDriver, ReportAndSystemInfoFromThePage) {
  auto driver_path = webdriver_binary();
  ASSERT_TRUE(driver_path) << "WebKitWebDriver is missing (package webkit2gtk-driver)";
  // Supplies the environment and folders for the run. The driver is started with desktop.env, so
  // the report lands under desktop.tmp, where it can be checked.
  DesktopSession desktop(/*window_manager=*/false);
  ASSERT_EQ(desktop.failure(), "");
  LauncherDriver started = start_launcher_driver(*driver_path, desktop.env, desktop.tmp / "driver.txt");
  ASSERT_EQ(started.failure, "");
  Child& driver = started.driver;
  const std::string& base = started.base;
  const std::string& id = started.id;

  // WebDriver's async execution appends its completion callback to the arguments; args is empty
  // here, so that callback is arguments[0]. A rejected call is passed to done as text starting
  // with "failed: ".
  const std::string script =
      R"({"script":"const done = arguments[0]; const ipc = window.__ORVEX_IPC__; (async () => { const report = await ipc.invoke('generate_support_report', {}); const info = await ipc.invoke('get_detailed_system_info', {}); return [report.zipPath, report.includesSystemInfo, info.osName]; })().then(done, (e) => done('failed: ' + String(e && e.message || e)));","args":[]})";
  const Reply reply = request("POST", base + "/session/" + id + "/execute/async", script);
  EXPECT_EQ(reply.status, 200) << reply.body;
  const auto answer = json::parse(reply.body);
  ASSERT_TRUE(answer) << reply.body;
  const json::Value* value = answer->find("value");
  // A failure text is a string, not an array of three, so it stops the test here with the reply
  // printed, before any item is read.
  ASSERT_TRUE(value && value->is_array() && value->if_array()->size() == 3) << reply.body;
  const auto& items = *value->if_array();
  ASSERT_TRUE(items[0].is_string()) << reply.body;
  const fs::path zip = *items[0].if_string();
  EXPECT_EQ(zip.parent_path(), desktop.tmp / "data" / "fr.vesk-lorn.orvex-ulmar");
  EXPECT_TRUE(fs::is_regular_file(zip)) << zip;
  EXPECT_EQ(items[1], json::Value(true));
  // The page's osName must equal the name compiled into this test, so the expectation follows the
  // platform it is built for.
  EXPECT_EQ(items[2], json::Value(std::string(platform::platform_identity.name)));

  EXPECT_EQ(end_launcher_session(driver, base, id), "");
}

}  // namespace
}  // namespace orvex::shell

#endif
