/*
 * Checks that permits are counted exactly: each is an object that gives its unit back once, on
 * release, destruction or being assigned over. The threaded tests run waiters on a ThreadPool and
 * read available() after joining them, when every permit is back.
 */
#include "base/runtime/semaphore.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "base/runtime/thread_pool.hpp"
#include "support/bounded_wait.hpp"

namespace orvex::runtime {
namespace {

TEST(SemaphoreTest, PermitsAreCountedAndGivenBackOnce) {
  Semaphore sem(2);
  auto a = sem.acquire();
  auto b = sem.try_acquire();
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(sem.available(), 0u);
  EXPECT_FALSE(sem.try_acquire().has_value());

  auto moved = std::move(a);
  a.release();  // moved from: gives nothing back
  EXPECT_EQ(sem.available(), 0u);
  moved.release();
  // A second release does nothing, so the count below is 1 and not 2.
  moved.release();
  EXPECT_EQ(sem.available(), 1u);
  b.reset();
  EXPECT_EQ(sem.available(), 2u);

  auto c = sem.acquire();
  auto d = sem.acquire();
  // Both permits are out before this line and one remains held after it, so one becomes available.
  c = std::move(d);  // the permit c held goes back, d's moves in
  EXPECT_EQ(sem.available(), 1u);
}

TEST(SemaphoreTest, AddPermitsWakesWaiters) {
  ThreadPool pool("test", 1, 8);
  Semaphore sem(0);
  std::vector<TaskHandle<void>> waiters;
  // The cap of 8 threads leaves room for all five tasks to block at once. Each permit goes back
  // when its task ends, hence the 5 at the end.
  for (int i = 0; i < 5; ++i) waiters.push_back(pool.spawn([&] { auto p = sem.acquire(); }));
  sem.add_permits(5);
  for (auto& w : waiters) EXPECT_TRUE(test::join_within(w, "a waiter woken by the added permits").has_value());
  EXPECT_EQ(sem.available(), 5u);
}

TEST(SemaphoreTest, NeverMoreHoldersThanPermits) {
  constexpr int kPermits = 3;
  ThreadPool pool("test", 2, 64);
  Semaphore sem(kPermits);
  std::atomic<int> holders{0};
  std::atomic<int> worst{0};
  std::vector<TaskHandle<void>> tasks;
  for (int i = 0; i < 40; ++i) {
    tasks.push_back(pool.spawn([&] {
      auto permit = sem.acquire();
      const int now = ++holders;
      int seen = worst.load();
      // Raises worst to now unless it is already as high. A failed exchange reloads seen, so the
      // condition is judged afresh against the other thread's value.
      while (seen < now && !worst.compare_exchange_weak(seen, now)) {
      }
      // Gives up the processor with the permit still held, so that other tasks get a chance to
      // overlap.
      std::this_thread::yield();
      --holders;
    }));
  }
  for (auto& t : tasks) EXPECT_TRUE(t.join().has_value());
  EXPECT_LE(worst.load(), kPermits);
  EXPECT_GE(worst.load(), 1);
  EXPECT_EQ(sem.available(), static_cast<std::size_t>(kPermits));
}

TEST(SemaphoreTest, PermitMayOutliveItsSemaphore) {
  std::optional<SemaphorePermit> kept;
  {
    Semaphore sem(1);
    kept = sem.acquire();
  }
  kept.reset();  // must not touch freed memory (the sanitizer build checks)
  SUCCEED();
}

}  // namespace
}  // namespace orvex::runtime
