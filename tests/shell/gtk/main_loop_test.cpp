// Work handed to the main loop's thread.
// No display needed: the default main context is enough.
#include "shell/gtk/main_loop.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace orvex::shell
