// The real launcher binary in a desktop session of its own, with openbox: window `main`, its size
// and limits, closing to the tray, and a second launch.
#include <gtest/gtest.h>

#include "shell/desktop_session.hpp"
#include "shell/screen_capture.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Child;
using testing::DesktopSession;
using testing::Geometry;
using testing::launcher_binary;
using testing::Rgb;
using testing::ScreenCapture;
using testing::WindowProbe;
using testing::wait_until;

// Where `line` first stands in `log`; npos, after everything, when it is not there.
size_t first(const std::string& log, std::string_view line) { return log.find(line); }

size_t count(const std::string& log, std::string_view line) {
  size_t n = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size())) ++n;
  return n;
}

class LauncherWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(launcher_binary())) << launcher_binary();
    ASSERT_EQ(session.failure(), "");
    launcher = session.launch();
    ASSERT_TRUE(wait_until([&] { return (window = probe.find(launcher.pid())).has_value() || !launcher.running(); }, 120s))
        << "window main never appeared on " << session.display.name() << "\n"
        << probe.describe(launcher.pid()) << session.diagnostics();
    ASSERT_TRUE(window) << "launcher ended with " << launcher.exit_code().value_or(-1) << "\n" << session.diagnostics();
  }
  void TearDown() override {
    launcher.signal(SIGTERM);
    launcher.wait_exit(20s);
  }

  Geometry geometry() const { return probe.geometry(*window); }
  bool wait_visible(bool visible) {
    return wait_until([&] { return geometry().viewable == visible; }, 30s);
  }
  // WM_STATE as the window manager keeps it: "Normal", "Iconic", or "" while unmanaged.
  std::string state(const std::string& id) const {
    const auto out = testing::run_command({"xprop", "-id", id, "WM_STATE"}, session.env).out;
    for (const char* name : {"Normal", "Iconic", "Withdrawn"})
      if (out.find(std::string("window state: ") + name) != std::string::npos) return name;
    return "";
  }
  bool wait_size(int width, int height) {
    return wait_until([&] { return geometry().width == width && geometry().height == height; }, 30s);
  }

  // Members go in reverse: the launcher first, then the session.
  DesktopSession session;
  WindowProbe probe{session.env};
  Child launcher;
  std::optional<std::string> window;
};

TEST_F(LauncherWindow, ExistsHiddenThenShowsItselfCentredAtItsSize) {
  ASSERT_TRUE(wait_visible(true)) << probe.describe(launcher.pid()) << session.diagnostics();
  // Created hidden, first mapped once the page's script runs (it shows the window once it has
  // rendered) or by the 4 s fallback: the order of the launcher's own log lines tells, however fast
  // the machine. "mapped" is logged by the show that maps the window, before it returns.
  ASSERT_TRUE(wait_until([&] { return session.log().find("window main mapped") != std::string::npos; }, 10s));
  const std::string log = session.log();
  const size_t mapped = first(log, "window main mapped");
  EXPECT_LT(first(log, "window main created"), mapped) << "window main was visible at its creation\n" << log;
  EXPECT_TRUE(first(log, "page script running") < mapped ||
              first(log, "start-up fallback shows window main") < mapped)
      << "window main was shown before the page ran or the fallback came\n"
      << log;

  const Geometry shown = geometry();
  EXPECT_EQ(shown.width, 1280);
  EXPECT_EQ(shown.height, 800);
  EXPECT_EQ(shown.x, (1920 - 1280) / 2);
  EXPECT_EQ(shown.y, (1080 - 800) / 2);
  EXPECT_EQ(probe.min_size(*window), std::make_pair(1100, 700));
  EXPECT_EQ(probe.title(*window), "Orvex Ulmar Launcher");
  EXPECT_TRUE(launcher.running());
}

TEST_F(LauncherWindow, ResizesByItsEdgesButNeverBelowItsMinimum) {
  ASSERT_TRUE(wait_visible(true)) << probe.describe(launcher.pid()) << session.diagnostics();
  const Geometry start = geometry();

  // A drag from the bottom-right corner, as a player would, through the window's own edges. The
  // button stays down, the pointer nudged at the end point, until the window follows: the window
  // manager resizes in steps, each one waiting for the launcher to repaint, which on a loaded
  // machine takes as long as it takes, so a window on its way is never given up on. A press the
  // launcher did not take up as a resize (it fell outside the edge band, read before the window
  // had its last size) leaves the window as it was: once nothing has changed for a while, the drag
  // is made again from where the corner now is.
  auto same = [](const Geometry& a, const Geometry& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  auto drag = [&](int dx, int dy, const std::function<bool(const Geometry&)>& followed) {
    return wait_until(
        [&] {
          const Geometry from = geometry();
          const int x = from.x + from.width - 2, y = from.y + from.height - 2;
          probe.xdotool({"mousemove", std::to_string(x), std::to_string(y)});
          probe.xdotool({"mousedown", "1"});
          for (int step = 1; step <= 5; ++step)
            probe.xdotool({"mousemove", std::to_string(x + dx * step / 5), std::to_string(y + dy * step / 5)});
          int nudge = 0;
          Geometry last = from;
          auto changed_at = std::chrono::steady_clock::now();
          bool done = false;
          wait_until(
              [&] {
                const Geometry now = geometry();
                if ((done = followed(now))) return true;
                if (!same(now, last)) last = now, changed_at = std::chrono::steady_clock::now();
                return std::chrono::steady_clock::now() - changed_at > 5s;
              },
              120s, [&] {
                nudge ^= 1;
                probe.xdotool({"mousemove", std::to_string(x + dx + nudge), std::to_string(y + dy + nudge)});
              });
          probe.xdotool({"mouseup", "1"});
          return done;
        },
        240s);
  };
  ASSERT_TRUE(drag(100, 60, [&](const Geometry& g) { return g.width > start.width && g.height > start.height; }))
      << "the edge did not resize";

  // Dragged far below the minimum, the window ends at the minimum exactly.
  EXPECT_TRUE(drag(-600, -500, [](const Geometry& g) { return g.width == 1100 && g.height == 700; }))
      << geometry().width << " x " << geometry().height;
  EXPECT_TRUE(wait_size(1100, 700)) << geometry().width << " x " << geometry().height;

  // Another program asking for a smaller size gets the minimum too. A move asked of the same window
  // manager afterwards is the barrier: once it shows, the resize before it has been dealt with.
  const Geometry before = geometry();
  probe.xdotool({"windowsize", *window, "800", "500"});
  const int to_x = before.x == 40 ? 60 : 40;
  probe.xdotool({"windowmove", *window, std::to_string(to_x), "40"});
  ASSERT_TRUE(wait_until([&] { return geometry().x != before.x || geometry().y != before.y; }, 30s))
      << "the window manager never moved the window";
  // The size asked for may show for a moment before the minimum is put back: wait for the minimum.
  EXPECT_TRUE(wait_until([&] { return geometry().width >= 1100 && geometry().height >= 700; }, 30s))
      << geometry().width << " x " << geometry().height << "\n"
      << testing::run_command({"xprop", "-id", *window, "WM_STATE", "WM_NORMAL_HINTS"}, session.env).out << session.diagnostics();
}

TEST_F(LauncherWindow, ClosingHidesItAndASecondLaunchBringsItToTheFront) {
  ASSERT_TRUE(wait_visible(true)) << probe.describe(launcher.pid()) << session.diagnostics();
  ASSERT_EQ(session.wait_start_up_shows(), "");

  // Out of sight in the two ways a player puts it away, another window in front meanwhile: a
  // second launch shows it, restores it and gives it the focus.
  struct Case {
    const char* name;
    std::function<void()> put_away;
  };
  const std::vector<Case> cases{
      {"hidden to the tray",
       [&] {
         ASSERT_EQ(testing::request_close(session, probe, *window), "");
         ASSERT_TRUE(wait_visible(false)) << "a close request must hide the window\n" << session.diagnostics();
         EXPECT_TRUE(launcher.running()) << "closing the window must not end the launcher";
       }},
      {"minimised",
       [&] {
         ASSERT_EQ(probe.xdotool({"windowminimize", *window}), 0);
         ASSERT_TRUE(wait_until([&] { return state(*window) == "Iconic"; }, 30s)) << state(*window);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.put_away();
    if (HasFatalFailure()) return;
    Child other({"xmessage", "-geometry", "400x200+50+50", "autre fenêtre"}, session.env);
    ASSERT_TRUE(wait_until([&] { return probe.active_window() != *window && !probe.active_window().empty(); }, 10s))
        << "the other window never took the focus";

    const size_t handed = count(session.log(), "launch handed over");
    const size_t received = count(session.log(), "second launch from");
    Child second = session.launch({"--from-second"});
    EXPECT_EQ(second.wait_exit(60s), 0) << "the second launcher must hand over and end with 0";
    EXPECT_EQ(count(session.log(), "launch handed over"), handed + 1) << session.log();
    EXPECT_TRUE(wait_until([&] { return count(session.log(), "second launch from") > received; }, 30s));
    ASSERT_TRUE(wait_visible(true)) << "the second launch must show the window again";
    EXPECT_TRUE(wait_until([&] { return state(*window) == "Normal"; }, 10s)) << state(*window);
    EXPECT_TRUE(wait_until([&] { return probe.active_window() == *window; }, 10s)) << "window main is not in front";
    EXPECT_TRUE(launcher.running());
  }
}

// The title of a hovered button shows in a tooltip; this display has no compositing manager, as
// many a player's desktop. What the screen shows of it must read as a tooltip: a ground that is
// not black, text that stands out from it, and corners that are the box's own, not black notches
// left outside a rounded border.
TEST_F(LauncherWindow, AHoveredButtonsTooltipIsDrawnSolidWithoutACompositor) {
  ASSERT_TRUE(wait_visible(true)) << probe.describe(launcher.pid()) << session.diagnostics();
  // The page's window buttons are there once its script runs and shows the window.
  ASSERT_TRUE(wait_until([&] { return session.log().find("page show") != std::string::npos; }, 180s))
      << session.diagnostics();

  // "Réduire", the first of the page's three window buttons (28 x 22, 4 apart, 12 from the right
  // and 10 from the top of the window).
  const Geometry at = geometry();
  const int x = at.x + at.width - 12 - 3 * 28 - 2 * 4 + 14, y = at.y + 10 + 11;
  std::optional<std::string> tooltip;
  // Moved onto the button, then held still there for the tooltip's delay; moved off and on again
  // if the page was not yet listening.
  ASSERT_TRUE(wait_until(
      [&] {
        probe.xdotool({"mousemove", std::to_string(x - 40), std::to_string(y + 200)});
        probe.xdotool({"mousemove", std::to_string(x), std::to_string(y)});
        return wait_until([&] { return (tooltip = probe.shown_tooltip(launcher.pid())).has_value(); }, 5s);
      },
      120s))
      << "no tooltip over the button\n" << probe.describe(launcher.pid()) << session.diagnostics();

  // Read once the text is painted: until then the box may show what lay beneath it.
  std::optional<ScreenCapture> shot;
  Rgb ground;
  const bool painted = wait_until(
      [&] {
        const Geometry box = probe.geometry(*tooltip);
        shot = ScreenCapture::take(session.display.name(), box.x, box.y, box.width, box.height);
        if (!shot) return false;
        ground = shot->most_common();
        return shot->count_differing(ground, 0x60) >= 20;
      },
      10s);
  ASSERT_TRUE(shot) << "the screen could not be read";
  const fs::path kept = fs::current_path() / "launcher-window-tooltip.png";
  shot->save_png(kept);
  ASSERT_TRUE(painted) << "no text in the tooltip; see " << kept;
  EXPECT_GE(ground.brightest(), 0x10) << "a black box: " << ground.text() << "; see " << kept;
  const int w = shot->width(), h = shot->height();
  const struct {
    const char* name;
    int x, y, edge_x, edge_y;
  } corners[] = {{"top left", 0, 0, w / 2, 0},
                 {"top right", w - 1, 0, w / 2, 0},
                 {"bottom left", 0, h - 1, w / 2, h - 1},
                 {"bottom right", w - 1, h - 1, w / 2, h - 1}};
  for (const auto& c : corners)
    EXPECT_EQ(shot->at(c.x, c.y), shot->at(c.edge_x, c.edge_y))
        << c.name << " corner " << shot->at(c.x, c.y).text() << ", its edge " << shot->at(c.edge_x, c.edge_y).text()
        << "; see " << kept;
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
