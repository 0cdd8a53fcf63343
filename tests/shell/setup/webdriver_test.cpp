// WebKitGTK's WebDriver starts the real launcher in automation mode, runs a script in its page and
// ends the session.
#include <gtest/gtest.h>

#if ORVEX_AUTOMATION

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/records/record.hpp"
#include "shell/desktop_session.hpp"
#include "shell/webdriver_client.hpp"
#include "app/utility/detect_platform.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Child;
using testing::DesktopSession;
using testing::Env;
using testing::launcher_binary;
using testing::LauncherDriver;
using testing::start_launcher_driver;
using testing::children_running;
using testing::request;
using testing::Reply;
using testing::webdriver_binary;

TEST(WebDriver, DrivesTheRealLauncherInAutomationMode) {
  auto driver_path = webdriver_binary();
  ASSERT_TRUE(driver_path) << "WebKitWebDriver is missing (package webkit2gtk-driver)";
  ASSERT_TRUE(fs::exists(launcher_binary()));
  // A desktop session of its own (display, bus, folders): the driver hands its environment on to
  // the launcher it starts.
  DesktopSession desktop(/*window_manager=*/false);
  ASSERT_EQ(desktop.failure(), "");
  const Env& env = desktop.env;
  const test::TempDir& tmp = desktop.tmp;

  LauncherDriver started = start_launcher_driver(*driver_path, env, tmp / "driver.txt");
  ASSERT_EQ(started.failure, "");
  Child& driver = started.driver;
  const std::string& base = started.base;
  const std::string& id = started.id;
  EXPECT_EQ(children_running(driver.pid(), launcher_binary()).size(), 1u);

  // The real page with its bridge: a command answered by the host, through the injected global. The
  // page's own route (after the "#") depends on how far it has started.
  const std::string script =
      R"({"script":"const done = arguments[0]; const ipc = window.__ORVEX_IPC__; if (!ipc) { done('no bridge'); return; } ipc.invoke('is_auth_gated_build', {}).then((answer) => done([document.title, location.href.split('#')[0], answer]), (error) => done(String(error)));","args":[]})";
  const Reply result = request("POST", base + "/session/" + id + "/execute/async", script);
  EXPECT_EQ(result.status, 200) << result.body;
  EXPECT_NE(result.body.find(R"(["Orvex Ulmar Launcher","orvex://localhost/",true])"), std::string::npos)
      << result.body;

  // The token vault and the platform through the same bridge: a token comes back whole and is never
  // in the clear in its encrypted form; the platform is this machine's identity.
  const std::string vault_script =
      R"({"script":"const done = arguments[0]; const ipc = window.__ORVEX_IPC__; (async () => { const secret = 'jeton-\u00e9-' + 'x'.repeat(40); const blob = await ipc.invoke('encrypt_token', { token: secret }); const back = await ipc.invoke('decrypt_token', { encrypted: blob }); const platform = await ipc.invoke('detect_platform', {}); return [back === secret, blob.includes(secret), platform]; })().then(done, (e) => done('failed: ' + String(e && e.message || e)));","args":[]})";
  const Reply vault = request("POST", base + "/session/" + id + "/execute/async", vault_script);
  EXPECT_EQ(vault.status, 200) << vault.body;
  const std::string identity = json::to_compact(records::to_value(utility::detect_platform()));
  // Compared as JSON values: the driver lists members in its own order.
  auto answer = json::parse(vault.body);
  ASSERT_TRUE(answer) << vault.body;
  const json::Value* value = answer->find("value");
  ASSERT_NE(value, nullptr) << vault.body;
  EXPECT_EQ(json::to_compact(*value), "[true,false," + identity + "]");
  EXPECT_TRUE(fs::exists(tmp / "data" / "fr.vesk-lorn.orvex-ulmar" / ".device.key"));

  EXPECT_EQ(end_launcher_session(driver, base, id), "");
}

}  // namespace
}  // namespace orvex::shell

#endif
