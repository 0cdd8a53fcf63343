#include "base/runtime/sync_lock.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "base/runtime/thread_pool.hpp"

namespace orvex::runtime {
namespace {

TEST(SyncLockTest, ReleasedFromAnotherThread) {
  SyncLock lock;
  auto guard = lock.lock();
  EXPECT_TRUE(lock.is_locked());
  EXPECT_FALSE(lock.try_lock().has_value());

  std::thread other([g = std::move(guard)]() mutable { g.unlock(); });
  other.join();

  EXPECT_FALSE(lock.is_locked());
  auto again = lock.try_lock();
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(lock.try_lock().has_value());
  again.reset();
  EXPECT_TRUE(lock.try_lock().has_value());
}

TEST(SyncLockTest, HeldAcrossTasksAndExclusive) {
  ThreadPool pool("test", 2, 32);
  SyncLock lock;
  int counter = 0;  // guarded only by the lock: the sanitizer build sees any overlap
  std::vector<TaskHandle<void>> tasks;
  for (int i = 0; i < 20; ++i) {
    tasks.push_back(pool.spawn([&] {
      auto guard = lock.lock();
      // Hand the guard to a second task, which does the work and releases it there.
      pool.spawn([&, g = std::move(guard)]() mutable {
            ++counter;
            g.unlock();
          }).join().value();
    }));
  }
  for (auto& t : tasks) EXPECT_TRUE(t.join().has_value());
  EXPECT_EQ(counter, 20);
  EXPECT_FALSE(lock.is_locked());
}

}  // namespace
}  // namespace orvex::runtime
