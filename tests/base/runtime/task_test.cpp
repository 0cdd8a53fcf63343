/*
 * Checks the handle that spawn returns: join waits for the task and gives either its value or, as
 * an error, the text of the exception that left it. A handle can be joined once, and destroying it
 * neither cancels the task nor waits for it. Latches hold tasks back where a test needs one to be
 * unfinished.
 */
#include "base/runtime/task.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/runtime/thread_pool.hpp"

namespace orvex::runtime {
namespace {

class TaskTest : public ::testing::Test {
 protected:
  ThreadPool pool_{"test", 2, 16};
};

// The error text is what() for anything derived from std::exception. Other thrown types, even a
// std::string, give a fixed text.
struct PanicCase {
  std::string label;
  std::function<int()> body;
  std::expected<int, std::string> want;
};

TEST_F(TaskTest, JoinGivesTheValueOrThePanicText) {
  const std::vector<PanicCase> cases = {
      {"value", [] { return 42; }, 42},
      {"runtime_error", []() -> int { throw std::runtime_error("boom"); }, std::unexpected("boom")},
      {"derived exception", []() -> int { throw std::out_of_range("index 9"); },
       std::unexpected("index 9")},
      {"int thrown", []() -> int { throw 7; }, std::unexpected("unknown panic")},
      {"string thrown", []() -> int { throw std::string("not an exception"); },
       std::unexpected("unknown panic")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pool_.spawn(c.body).join(), c.want) << c.label;
  }
}

TEST_F(TaskTest, VoidTasks) {
  int touched = 0;
  EXPECT_TRUE(pool_.spawn([&] { touched = 1; }).join().has_value());
  EXPECT_EQ(touched, 1);
  EXPECT_EQ(pool_.spawn([] { throw std::runtime_error("void boom"); }).join(),
            std::unexpected(std::string("void boom")));
}

TEST_F(TaskTest, MoveOnlyResult) {
  auto h = pool_.spawn([] { return std::make_unique<std::string>("owned"); });
  auto r = h.join();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(**r, "owned");
}

TEST_F(TaskTest, HandleIsConsumedByJoin) {
  auto h = pool_.spawn([] { return 1; });
  EXPECT_EQ(h.join(), 1);
  EXPECT_TRUE(h.is_finished());
  // A second join returns an error at once instead of waiting for a result that has been taken.
  EXPECT_EQ(h.join(), std::unexpected(std::string("task already joined")));

  auto moved_from = pool_.spawn([] { return 2; });
  auto owner = std::move(moved_from);
  EXPECT_EQ(owner.join(), 2);
}

TEST_F(TaskTest, IsFinishedFollowsTheTask) {
  std::latch release(1);
  auto h = pool_.spawn([&] { release.wait(); });
  // The task cannot have ended, whether or not it has started, because the latch is still closed.
  EXPECT_FALSE(h.is_finished());
  release.count_down();
  EXPECT_TRUE(h.join().has_value());
}

TEST_F(TaskTest, DroppingTheHandleDetachesWithoutCancelling) {
  std::latch release(1);
  std::atomic<bool> ran{false};
  {
    // The pool lives in an inner block so that its destructor, which waits for the task, has
    // finished before ran is read. The latch and the flag are declared outside and outlive it.
    ThreadPool pool("test", 1, 1);
    { auto dropped = pool.spawn([&] { release.wait(); ran = true; }); }
    release.count_down();
  }
  EXPECT_TRUE(ran.load());
}

}  // namespace
}  // namespace orvex::runtime
