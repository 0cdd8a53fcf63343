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
