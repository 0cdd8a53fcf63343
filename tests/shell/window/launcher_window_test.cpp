// The real launcher binary on a private X display with openbox: window `main`, its size and
// limits, closing to the tray, and a second launch.
#include <gtest/gtest.h>

#include "shell/desktop_session.hpp"
#include "support/temp_dir.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Child;
using testing::Display;
using testing::Env;
using testing::launcher_binary;
using testing::Geometry;
using testing::WindowProbe;
using testing::wait_until;

// One user's session: a display, private data and runtime folders, and the launcher's environment.
struct LauncherSession {
  test::TempDir tmp;
  Display display;
  Env env;

  explicit LauncherSession(bool window_manager = true) : display(window_manager) {
    fs::create_directories(tmp / "data");
    fs::create_directories(tmp / "home");
    fs::create_directory(tmp / "run");
    fs::permissions(tmp / "run", fs::perms::owner_all);
    env = display.base_env();
    env["XDG_DATA_HOME"] = (tmp / "data").string();
    env["XDG_RUNTIME_DIR"] = (tmp / "run").string();
    env["HOME"] = (tmp / "home").string();
    env["NO_COLOR"] = "1";
    env["ORVEX_LOG"] = "debug";
  }

  Child launch(const std::vector<std::string>& extra = {}, const Env& more = {}) {
    std::vector<std::string> argv{launcher_binary().string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Env e = env;
    for (const auto& [k, v] : more) e[k] = v;
    return Child(argv, e, tmp / "launcher-output.txt");
  }

  std::string log() const {
    std::ifstream in(tmp / "data" / "fr.vesk-lorn.orvex-ulmar" / "logs" / "launcher.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

class LauncherWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(launcher_binary())) << launcher_binary();
    ASSERT_TRUE(session.display.ok()) << "Xvfb did not start";
    launcher = session.launch();
    ASSERT_TRUE(wait_until([&] { return (window = probe.find(launcher.pid())).has_value() || !launcher.running(); }, 60s))
        << "window main never appeared";
    ASSERT_TRUE(window) << "launcher ended with " << launcher.exit_code().value_or(-1);
  }
  void TearDown() override {
    launcher.signal(SIGTERM);
    launcher.wait_exit(20s);
  }

  Geometry geometry() const { return probe.geometry(*window); }
  bool wait_visible(bool visible) {
    return wait_until([&] { return geometry().viewable == visible; }, 30s);
  }

  LauncherSession session;
  WindowProbe probe{session.env};
  Child launcher;
  std::optional<std::string> window;
};

TEST_F(LauncherWindow, ExistsHiddenThenShowsItselfCentredAtItsSize) {
  // Created hidden: the page (here a stand-in that never shows it) or the 4 s fallback shows it.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(geometry().viewable);
  ASSERT_TRUE(wait_visible(true));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::cout << "[ info ] window main shown " << waited.count() << " ms after it was first seen hidden\n";

  const Geometry shown = geometry();
  EXPECT_EQ(shown.width, 1280);
  EXPECT_EQ(shown.height, 800);
  EXPECT_EQ(shown.x, (1920 - 1280) / 2);
  EXPECT_EQ(shown.y, (1080 - 800) / 2);
  EXPECT_EQ(probe.min_size(*window), std::make_pair(1100, 700));
  EXPECT_TRUE(launcher.running());
}

TEST_F(LauncherWindow, ResizesByItsEdgesButNeverBelowItsMinimum) {
  ASSERT_TRUE(wait_visible(true));
  const Geometry start = geometry();

  // A drag from the bottom-right corner, as a player would, through the window's own edges.
  auto drag = [&](int from_x, int from_y, int dx, int dy) {
    probe.xdotool({"mousemove", std::to_string(from_x), std::to_string(from_y)});
    probe.xdotool({"mousedown", "1"});
    for (int step = 1; step <= 5; ++step)
      probe.xdotool({"mousemove", std::to_string(from_x + dx * step / 5), std::to_string(from_y + dy * step / 5)});
    probe.xdotool({"mouseup", "1"});
  };
  drag(start.x + start.width - 2, start.y + start.height - 2, 100, 60);
  ASSERT_TRUE(wait_until([&] { return geometry().width > start.width; }, 10s)) << "the edge did not resize";
  const Geometry grown = geometry();
  EXPECT_GT(grown.height, start.height);

  drag(grown.x + grown.width - 2, grown.y + grown.height - 2, -600, -500);
  ASSERT_TRUE(wait_until([&] { return geometry().width < grown.width; }, 10s));
  wait_until([&] { return false; }, 500ms);  // let the last motion settle
  Geometry shrunk = geometry();
  EXPECT_EQ(shrunk.width, 1100);
  EXPECT_EQ(shrunk.height, 700);

  // Another program asking for a smaller size gets the minimum too.
  probe.xdotool({"windowsize", *window, "800", "500"});
  wait_until([&] { return false; }, 500ms);
  shrunk = geometry();
  EXPECT_GE(shrunk.width, 1100);
  EXPECT_GE(shrunk.height, 700);
}

TEST_F(LauncherWindow, ClosingHidesItAndASecondLaunchBringsItToTheFront) {
  ASSERT_TRUE(wait_visible(true));
  ASSERT_EQ(probe.wmctrl({"-i", "-c", *window}), 0);
  ASSERT_TRUE(wait_visible(false)) << "a close request must hide the window";
  EXPECT_TRUE(launcher.running()) << "closing the window must not end the launcher";

  // Another window takes the focus meanwhile.
  Child other({"xmessage", "-geometry", "400x200+50+50", "autre fenêtre"}, session.env);
  wait_until([&] { return probe.active_window() != *window && !probe.active_window().empty(); }, 5s);

  Child second = session.launch({"--from-second"});
  EXPECT_EQ(second.wait_exit(60s), 0) << "the second launcher must hand over and end with 0";
  ASSERT_TRUE(wait_visible(true)) << "the second launch must show the window again";
  EXPECT_TRUE(wait_until([&] { return probe.active_window() == *window; }, 10s)) << "window main is not in front";
  EXPECT_TRUE(launcher.running());
  EXPECT_NE(session.log().find("launch handed over"), std::string::npos);
}

TEST_F(LauncherWindow, ALauncherOfAnotherSessionStopsAtTheInstanceLock) {
  // Same user data, another runtime folder: the single-instance socket is not found, the lock is.
  fs::create_directory(session.tmp / "other-run");
  fs::permissions(session.tmp / "other-run", fs::perms::owner_all);
  ASSERT_TRUE(wait_until([&] { return session.log().find("page loaded") != std::string::npos; }, 60s));
  Child other = session.launch({}, {{"XDG_RUNTIME_DIR", (session.tmp / "other-run").string()}});
  const auto code = other.wait_exit(60s);
  EXPECT_EQ(code, 101);
  EXPECT_FALSE(probe.find(other.pid())) << "a refused launcher must not leave a window";
  EXPECT_NE(session.log().find("Failed to setup app: error encountered during setup hook: Orvex Ulmar Launcher est "
                               "déjà ouvert sur cette machine."),
            std::string::npos)
      << session.log();
  EXPECT_TRUE(launcher.running());
}

}  // namespace
}  // namespace orvex::shell
