// The real launcher's tray icon on a private session bus. The test stands in for the desktop panel:
// it owns the notification-area watcher name, receives the launcher's item, reads the menu the item
// exports and clicks its entries the way a panel does.
#include <gtest/gtest.h>

#include "shell/desktop_session.hpp"
#include "shell/panel_stand_in.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Child;
using testing::DesktopSession;
using testing::Panel;
using testing::WindowProbe;
using testing::labels_of;
using testing::wait_until;

// The launcher in its own desktop session, with the panel's watcher on the session's bus.
class TrayQuit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(testing::launcher_binary())) << testing::launcher_binary();
    ASSERT_EQ(session.failure(), "");
    panel.emplace(session.bus.address());
    ASSERT_EQ(panel->failure(), "");
    launcher = session.launch();
    const std::string menu = panel->wait_for_menu(launcher);
    ASSERT_EQ(menu, "") << session.diagnostics();
  }

  void TearDown() override {
    launcher.signal(SIGTERM);
    launcher.wait_exit(20s);
  }

  std::vector<std::string> error_lines() const {
    std::vector<std::string> found;
    std::istringstream lines(session.log());
    std::string line, time, level;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      if (words >> time >> level && level == "ERROR") found.push_back(line);
    }
    return found;
  }

  // Members go in reverse: the launcher first, then the panel, the session.
  DesktopSession session;
  std::optional<Panel> panel;
  Child launcher;
};

TEST_F(TrayQuit, QuitterEndsTheLauncherWithZero) {
  EXPECT_EQ(labels_of(panel->entries()), (std::vector<std::string>{"Afficher", "Quitter"}));

  auto clicked = panel->click("Quitter", true);
  ASSERT_TRUE(clicked) << clicked.error();
  const auto code = launcher.wait_exit(20s);
  ASSERT_TRUE(code.has_value()) << "the launcher did not end after \"Quitter\"";
  EXPECT_EQ(*code, 0) << session.output();
  EXPECT_NE(session.log().find("exiting with code 0"), std::string::npos) << session.log();
  EXPECT_EQ(error_lines(), std::vector<std::string>{}) << session.log();
}

// A launcher that has written its exit line has made way: a start that follows at once, in the same
// session (its single-instance socket) or in another one (the instance lock alone), runs. The old
// process is not waited for, nor reaped, before the next start.
TEST_F(TrayQuit, AStartRightAfterTheExitLineRuns) {
  WindowProbe probe(session.env);
  fs::create_directory(session.tmp / "other-run");
  fs::permissions(session.tmp / "other-run", fs::perms::owner_all);
  // Starts a launcher once `line` is in the log, and answers it once its setup step has run.
  auto start_after = [&](std::string_view line, const testing::Env& more) -> std::optional<Child> {
    size_t exit_at = std::string::npos;
    EXPECT_TRUE(wait_until([&] { return (exit_at = session.log().find(line)) != std::string::npos; }, 60s))
        << "no \"" << line << "\"\n" << session.diagnostics();
    if (exit_at == std::string::npos) return std::nullopt;
    Child next = session.launch({}, more);
    auto since_exit = [&] { return session.log().substr(exit_at); };
    EXPECT_TRUE(wait_until([&] { return since_exit().find("setup done") != std::string::npos || !next.running(); }, 120s))
        << session.diagnostics();
    EXPECT_EQ(since_exit().find("Failed to setup app"), std::string::npos) << session.diagnostics();
    EXPECT_EQ(since_exit().find("launch handed over"), std::string::npos) << session.diagnostics();
    EXPECT_TRUE(next.running()) << "ended with " << next.exit_code().value_or(-1) << "\n" << session.diagnostics();
    std::optional<std::string> window;
    EXPECT_TRUE(wait_until(
        [&] { return (window = probe.find(next.pid())) && probe.geometry(*window).viewable; }, 60s))
        << "the new launcher's window never showed\n" << probe.describe(next.pid()) << session.diagnostics();
    return next;
  };

  auto clicked = panel->click("Quitter", true);
  ASSERT_TRUE(clicked) << clicked.error();
  auto same_session = start_after("exiting with code 0", {});
  ASSERT_TRUE(same_session);
  ASSERT_FALSE(HasFailure());

  same_session->signal(SIGTERM);
  auto other_session = start_after("exiting with code 143", {{"XDG_RUNTIME_DIR", (session.tmp / "other-run").string()}});
  ASSERT_TRUE(other_session);
  other_session->signal(SIGTERM);
  EXPECT_EQ(other_session->wait_exit(30s), 128 + SIGTERM);
  EXPECT_EQ(launcher.wait_exit(30s), 0);
  EXPECT_EQ(error_lines(), std::vector<std::string>{}) << session.log();
}

TEST_F(TrayQuit, AfficherBringsBackTheWindowHiddenToTheTray) {
  WindowProbe probe(session.env);
  std::optional<std::string> window;
  ASSERT_TRUE(wait_until([&] { return (window = probe.find(launcher.pid())).has_value(); }, 30s))
      << "window main never appeared";
  auto viewable = [&] { return probe.geometry(*window).viewable; };
  // Shown by the page or the start-up fallback, then closed to the tray once neither of them can
  // show it any more, so that they do not stand in for "Afficher".
  ASSERT_TRUE(wait_until(viewable, 30s));
  ASSERT_EQ(session.wait_start_up_shows(), "");
  ASSERT_EQ(testing::request_close(session, probe, *window), "");
  ASSERT_TRUE(wait_until([&] { return !viewable(); }, 30s)) << "a close request must hide the window\n" << session.diagnostics();

  auto clicked = panel->click("Afficher");
  ASSERT_TRUE(clicked) << clicked.error();
  EXPECT_TRUE(wait_until(viewable, 30s)) << "\"Afficher\" must show the window again";
  EXPECT_TRUE(launcher.running());

  // And the way out is still "Quitter".
  clicked = panel->click("Quitter", true);
  ASSERT_TRUE(clicked) << clicked.error();
  EXPECT_EQ(launcher.wait_exit(20s), 0);
  EXPECT_EQ(error_lines(), std::vector<std::string>{}) << session.log();
}

}  // namespace
}  // namespace orvex::shell
