/*
 * Runs the handlers for tray, window, second-instance and run events against fakes and compares
 * what they did with an expected list. The fakes write each call into a shared journal as text,
 * such as "main.show" or "exit(0)", so comparing entries checks the calls, their order and that
 * nothing else was recorded. Each case gets fresh fakes, as entries left from an earlier one would
 * break the comparison.
 */
#include <gtest/gtest.h>

#include "shell/setup/run_event.hpp"
#include "shell/shell_fakes.hpp"
#include "shell/setup/tray_handlers.hpp"
#include "shell/setup/window_handlers.hpp"

namespace orvex::shell {
namespace {

using testing::FakeApp;
using Entries = std::vector<std::string>;

// The order counts, since vectors are compared element by element: show, then unminimize, then
// focus. The tray entry, the tray icon and a second launch must all yield this same list.
const Entries kToFront{"main.show", "main.unminimize", "main.set_focus"};

TEST(TrayMenuEvent, EachIdDoesItsOwnThing) {
  struct Case {
    std::string id;
    Entries expected;
  };
  // Ids match whole and by case, so "Quitter" and "SHOW" do nothing, and an unknown id is ignored
  // without an error.
  const std::vector<Case> cases{
      {"show", kToFront},
      // The activity is cleared before the exit is asked for.
      {"quit", {"presence.clear_now", "exit(0)"}},
      {"Quitter", {}},
      {"", {}},
      {"SHOW", {}},
  };
  for (const auto& c : cases) {
    FakeApp fake;
    on_tray_menu_event(*fake.app, c.id);
    EXPECT_EQ(fake.journal->entries(), c.expected) << "id " << c.id;
  }
}

TEST(TrayMenuEvent, QuitWithoutPresenceStillExitsWithZero) {
  // Without presence there is nothing to clear, but the exit must still be asked for.
  FakeApp fake(/*with_window=*/true, /*with_presence=*/false);
  on_tray_menu_event(*fake.app, "quit");
  EXPECT_EQ(fake.journal->entries(), Entries{"exit(0)"});
  EXPECT_EQ(fake.app->requested_exit_code(), 0);
}

TEST(TrayIconEvent, OnlyAReleasedLeftClickBringsTheWindowBack) {
  using K = TrayIconEvent::Kind;
  struct Case {
    TrayIconEvent event;
    bool to_front;
  };
  // Kind, button and state must all match: each refused case changes just one of the three from
  // the accepted first case. The press is refused so that one click, a press and a release, acts
  // once.
  const std::vector<Case> cases{
      {{K::Click, MouseButton::Left, MouseButtonState::Up}, true},
      {{K::Click, MouseButton::Left, MouseButtonState::Down}, false},
      {{K::Click, MouseButton::Right, MouseButtonState::Up}, false},
      {{K::Click, MouseButton::Middle, MouseButtonState::Up}, false},
      {{K::DoubleClick, MouseButton::Left, MouseButtonState::Up}, false},
      {{K::Enter, MouseButton::Left, MouseButtonState::Up}, false},
      {{K::Move, MouseButton::Left, MouseButtonState::Up}, false},
      {{K::Leave, MouseButton::Left, MouseButtonState::Up}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    FakeApp fake;
    on_tray_icon_event(*fake.app, cases[i].event);
    EXPECT_EQ(fake.journal->entries(), cases[i].to_front ? kToFront : Entries{}) << "case " << i;
  }
}

TEST(WindowEvents, ACloseRequestOnlyHidesTheWindow) {
  struct Case {
    WindowEvent event;
    bool prevented;
    Entries expected;
  };
  const std::vector<Case> cases{
      {WindowEvent::CloseRequested, true, {"main.hide"}},
      {WindowEvent::Focused, false, {}},
      {WindowEvent::Moved, false, {}},
      {WindowEvent::Resized, false, {}},
      {WindowEvent::Destroyed, false, {}},
  };
  for (const auto& c : cases) {
    auto journal = std::make_shared<testing::Journal>();
    testing::FakeWindow window("main", journal);
    // The return value tells the caller whether to stop the default handling of the event; it is
    // true only for the close request, which hides the window instead.
    EXPECT_EQ(hide_on_close(window, c.event), c.prevented);
    EXPECT_EQ(journal->entries(), c.expected);
  }
}

TEST(SecondInstance, BringsTheRunningWindowToTheFrontWhateverItWasGiven) {
  FakeApp fake;
  on_second_instance(*fake.app, {"/opt/orvex/orvex-ulmar-launcher", "--anything"}, "/home/player");
  EXPECT_EQ(fake.journal->entries(), kToFront);
}

TEST(BringMainToFront, WithoutWindowMainNothingHappens) {
  FakeApp fake(/*with_window=*/false);
  // A window under another name is present, so a handler that took whichever window it found would
  // leave entries in the journal.
  fake.app->add_window(std::make_shared<testing::FakeWindow>("other", fake.journal));
  bring_main_to_front(*fake.app);
  on_tray_menu_event(*fake.app, "show");
  EXPECT_EQ(fake.journal->entries(), Entries{});
}

TEST(RunEvent, OnlyTheExitClearsThePresence) {
  // ExitRequested must leave the presence alone; clearing waits for Exit itself.
  for (auto event : {RunEvent::Ready, RunEvent::ExitRequested, RunEvent::Exit}) {
    FakeApp fake;
    on_run_event(*fake.app, event);
    EXPECT_EQ(fake.journal->entries(), event == RunEvent::Exit ? Entries{"presence.clear_now"} : Entries{});
  }
  FakeApp without_presence(true, false);
  on_run_event(*without_presence.app, RunEvent::Exit);  // nothing registered: nothing to clear
  EXPECT_EQ(without_presence.journal->entries(), Entries{});
}

}  // namespace
}  // namespace orvex::shell
