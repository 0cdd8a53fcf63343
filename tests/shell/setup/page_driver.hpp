// The real launcher's page under WebKitWebDriver, for the tests that sign in through it (driven
// through page_session.hpp's Page): the driver runs in a private mount namespace where the stand-in
// hosts' names resolve to the loopback server and the test CA is trusted (bind mounts: root only, as
// in CI); a stand-in xdg-open first on PATH writes each URL it is given to a file.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop_session.hpp"
#include "shell/webdriver_client.hpp"
#include "support/https_server.hpp"
#include "support/temp_dir.hpp"

namespace orvex::shell::testing {

// A stand-in xdg-open, first on PATH in `env`, that writes each URL it is given to `opened`, a line each.
inline void put_xdg_open_standin(Env& env, const std::filesystem::path& dir, const std::filesystem::path& opened) {
  std::filesystem::create_directories(dir / "bin");
  write_text(dir / "bin" / "xdg-open", fmt::format("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{}'\n", opened.string()),
             std::filesystem::perms::owner_all);
  env["PATH"] = (dir / "bin").string() + ":" + env["PATH"];
}

// A JSON answer the page may read across origins.
inline test::HttpsTestServer::Response json_reply(const test::HttpsTestServer::Request& request, std::string body) {
  test::HttpsTestServer::Response response{200, {}, std::move(body)};
  response.headers.add("Content-Type", "application/json");
  if (request.header("Origin") == "orvex://localhost") response.headers.add("Access-Control-Allow-Origin", "orvex://localhost");
  return response;
}

// Where the page tests keep their pictures (Page::screenshot).
inline std::filesystem::path page_screenshots_dir() {
  const char* dir = std::getenv("ORVEX_TEST_BINARY_DIR");
  return std::filesystem::path(dir ? dir : ".") / "test-screenshots";
}

// Starts the driver with `names` resolving to `address` and `ca_file` trusted, the xdg-open stand-in
// writing to `opened` (PATH in `env` gets it first), then a session of the launcher.
inline LauncherDriver start_page_driver(const std::filesystem::path& driver_path, Env& env, const test::TempDir& tmp,
                                        const std::string& address, const std::vector<std::string>& names,
                                        const std::string& ca_file, const std::filesystem::path& opened) {
  put_xdg_open_standin(env, tmp.path(), opened);
  return start_launcher_driver_seeing(driver_path, env, tmp.path(), address, names, ca_file);
}

// What every page test starts from: root (for the private mount namespace), WebKitWebDriver, and a
// desktop of its own (display, bus, folders) with the environment the launcher gets. A test without
// the first is skipped.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
    auto found = webdriver_binary();
    ASSERT_TRUE(found) << "WebKitWebDriver is missing (package webkit2gtk-driver)";
    driver_path = *found;
    desktop.emplace(/*window_manager=*/false);
    ASSERT_EQ(desktop->failure(), "");
    env = desktop->env;
  }

  std::filesystem::path driver_path;
  std::optional<DesktopSession> desktop;
  Env env;
};

}  // namespace orvex::shell::testing
