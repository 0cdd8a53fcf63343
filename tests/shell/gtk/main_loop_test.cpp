// Work handed to the main loop's thread, and the check that loop-only state is touched there only.
// No display needed: the default main context is enough.
#include "shell/gtk/main_loop.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "shell/bridge/event_listeners.hpp"
#include "shell/shell_fakes.hpp"
#include "shell/web_view_fixture.hpp"

namespace orvex::shell {
namespace {

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { bind_main_loop_thread(); }
  const std::thread::id loop_ = std::this_thread::get_id();
};

TEST_F(MainLoopTest, OnTheLoopsThreadAJobRunsBeforeTheCallReturns) {
  bool ran = false;
  run_on_main_loop([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST_F(MainLoopTest, JobsFromAnotherThreadRunOnTheLoopInOrderAndAreReleasedThere) {
  // Records where it is destroyed: what a job holds (a WebKit reply, a window) must go on the loop.
  struct Held {
    explicit Held(std::thread::id* released_on) : released_on(released_on) {}
    ~Held() { *released_on = std::this_thread::get_id(); }
    std::thread::id* released_on;
  };
  std::vector<int> order;  // the loop's only
  std::vector<std::thread::id> ran_on;
  std::thread::id released;
  // The loop does not iterate while the worker queues: the jobs wait for it, whoever holds the
  // context at that moment.
  std::thread([&] {
    for (int i = 0; i < 100; ++i)
      run_on_main_loop([&, i] {
        order.push_back(i);
        ran_on.push_back(std::this_thread::get_id());
      });
    run_on_main_loop([held = std::make_unique<Held>(&released)] {});
  }).join();

  ASSERT_TRUE(testing::spin_until([&] { return released != std::thread::id(); }, std::chrono::seconds(30)));
  std::vector<int> expected(100);
  for (int i = 0; i < 100; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(ran_on, std::vector<std::thread::id>(100, loop_));
  EXPECT_EQ(released, loop_);
}

// Each entry point of loop-only state, touched once on the loop (passes) and once from another
// thread (a debug build aborts naming it; a release build has no check).
TEST_F(MainLoopTest, LoopOnlyStateTouchedFromAnotherThreadAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EventListeners listeners;
  testing::FakeApp fake;
  struct Case {
    const char* what;
    const char* named;  // in the abort message
    std::function<void()> touch;
  };
  const Case cases[] = {
      {"listening to an event", "EventListeners::listen", [&] { (void)listeners.listen("download_progress"); }},
      {"asking whether an event is listened to", "EventListeners::listened",
       [&] { (void)listeners.listened("download_progress"); }},
      {"forgetting the listeners", "EventListeners::clear", [&] { listeners.clear(); }},
      {"looking a window up", "ShellApp::window", [&] { (void)fake.app->window("main"); }},
      {"removing the tray", "ShellApp::set_tray", [&] { fake.app->set_tray(nullptr); }},
      // A thread that iterates the loop's context would run queued loop work itself.
      {"iterating the loop's context", "run_job",
       [] {
         run_on_main_loop([] {});
         g_main_context_iteration(nullptr, FALSE);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.touch();
#ifdef NDEBUG
    std::thread(c.touch).join();
#else
    EXPECT_DEATH(std::thread(c.touch).join(),
                 std::string("loop-only state touched off the main loop thread: .*") + c.named);
#endif
  }
}

}  // namespace
}  // namespace orvex::shell
