/*
 * Checks that a pool grows when its tasks block, stays within its cap, shrinks again when idle and
 * finishes all its work before it is destroyed. Its three numbers are the starting threads, the
 * cap and, optionally, the idle time before a surplus thread retires. Tasks are held on latches,
 * semaphores or channels to force a known state, and results come back through join. What a task
 * uses by reference is declared before the pool, or the task is joined first.
 */
#include "base/runtime/thread_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/runtime/channel.hpp"
#include "base/runtime/semaphore.hpp"
#include "support/bounded_wait.hpp"

namespace orvex::runtime {
namespace {

// Every task blocks twice, on a one-permit semaphore and on a full channel. Two starting threads
// would deadlock at once if the pool did not grow.
TEST(ThreadPoolTest, ThousandBlockingTasksOnTwoThreadsAllFinish) {
  constexpr int kTasks = 1000;
  constexpr std::size_t kCapacity = 256;
  ThreadPool pool("test", 2, 1024);
  Semaphore one(1);
  auto [tx, rx] = channel<int>(kCapacity);
  // A full channel makes the first sender block while it holds the only permit, which leaves the
  // other senders waiting on the semaphore.
  for (std::size_t i = 0; i < kCapacity; ++i) ASSERT_TRUE(tx.try_send(-1).has_value());
  ASSERT_FALSE(tx.try_send(-1).has_value());

  std::vector<TaskHandle<void>> senders;
  for (int i = 0; i < kTasks; ++i) {
    // Each task owns a copy of tx, and the copy here is dropped after the loop, so the drain sees
    // the end of the channel once the last sender is done.
    senders.push_back(pool.spawn([&one, tx = tx, i]() mutable {
      auto permit = one.acquire();
      // Turns a lost value into a failed join, which the loop over senders reports.
      if (!tx.send(i)) throw std::runtime_error("receiver gone");
    }));
  }
  { auto dropped = std::move(tx); }

  // Queued behind a thousand tasks that cannot finish without it, so it runs only if the pool
  // grows past them. The cap of 1024 leaves room for all 1001.
  auto drain = pool.spawn([rx = std::move(rx)]() mutable {
    std::multiset<int> got;
    while (auto v = rx.recv()) got.insert(*v);
    return got;
  });

  for (auto& h : senders) EXPECT_TRUE(h.join().has_value());
  auto got = drain.join();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->count(-1), kCapacity);
  // 256 fillers and 1000 sent values make 1256, so nothing was lost or doubled.
  EXPECT_EQ(got->size(), kCapacity + kTasks);
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(got->count(i), 1u) << i;
  EXPECT_EQ(one.available(), 1u);
  EXPECT_LE(pool.thread_count(), 1024u);
}

TEST(ThreadPoolTest, TaskWaitingOnAnotherTaskOnOneThreadPool) {
  ThreadPool pool("test", 1, 4);
  // The outer task occupies the only starting thread while it waits, so the inner one needs a
  // second thread.
  auto outer = pool.spawn([&pool] {
    auto inner = pool.spawn([] { return 20; });
    return inner.join().value() + 1;
  });
  EXPECT_EQ(test::join_within(outer, "the task that waits on another task of its one-thread pool"), 21);
}

TEST(ThreadPoolTest, NeverMoreThreadsThanTheCap) {
  constexpr std::size_t kCap = 4;
  ThreadPool pool("test", 1, kCap);
  std::latch open(1);
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  std::atomic<std::size_t> most_threads{0};
  std::vector<TaskHandle<void>> tasks;
  for (int i = 0; i < 50; ++i) {
    tasks.push_back(pool.spawn([&] {
      const int now = ++running;
      int seen = peak.load();
      // Keeps the highest count seen. A failed exchange reloads seen, and the loop stops once
      // another task has stored a value at least as high.
      while (seen < now && !peak.compare_exchange_weak(seen, now)) {
      }
      open.wait();
      --running;
    }));
    most_threads = std::max(most_threads.load(), pool.thread_count());
  }
  // Opening the latch before four tasks run together could leave the peak below the cap and fail
  // the exact comparison below.
  test::wait_for_state([&] { return running.load() >= static_cast<int>(kCap); }, "as many running tasks as the cap");
  most_threads = std::max(most_threads.load(), pool.thread_count());
  open.count_down();
  for (auto& t : tasks) EXPECT_TRUE(t.join().has_value());
  EXPECT_EQ(peak.load(), static_cast<int>(kCap));
  EXPECT_EQ(most_threads.load(), kCap);
}

TEST(ThreadPoolTest, ThreadsAboveTheStartingSizeRetireWhenIdle) {
  constexpr int kWide = 6;
  ThreadPool pool("test", 1, 16, std::chrono::milliseconds(20));
  {
    // Every task counts the threads while all of them are held between the two latches: no thread
    // can retire while its task is still running, whatever the scheduler does.
    std::latch all_running(kWide);
    std::latch all_counted(kWide);
    std::vector<TaskHandle<std::size_t>> tasks;
    for (int i = 0; i < kWide; ++i) {
      // All six wait for each other, so the pool has to reach six threads before any can count.
      // The second latch then keeps each thread busy until the last has counted.
      tasks.push_back(pool.spawn([&] {
        all_running.arrive_and_wait();
        const std::size_t count = pool.thread_count();
        all_counted.arrive_and_wait();
        return count;
      }));
    }
    for (auto& t : tasks) {
      EXPECT_GE(test::join_within(t, "a task held until every one runs").value_or(0), static_cast<std::size_t>(kWide));
    }
  }

  // Waits up to a minute for threads to retire after 20 ms idle. The outcome is judged by the next
  // line, which also catches a pool that shrank below its starting thread.
  test::reached_within([&] { return pool.thread_count() <= 1; }, std::chrono::seconds(60), std::chrono::milliseconds(5));
  EXPECT_EQ(pool.thread_count(), 1u);
  // The pool grows again after retiring.
  EXPECT_EQ(pool.spawn([] { return 7; }).join(), 7);
}

TEST(ThreadPoolTest, PanicsAndDetachedFailuresLeaveThePoolWorking) {
  ThreadPool pool("test", 2, 8);
  auto failed = pool.spawn([]() -> int { throw std::runtime_error("disk on fire"); });
  // With no handle to carry it, the exception has to end inside the pool: one that left a thread's
  // function would terminate the process.
  pool.spawn_detached([] { throw std::logic_error("nobody listens"); });
  pool.spawn_detached([] { throw 3; });
  EXPECT_EQ(failed.join(), std::unexpected(std::string("disk on fire")));

  std::vector<TaskHandle<int>> after;
  for (int i = 0; i < 20; ++i) after.push_back(pool.spawn([i] { return i * i; }));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(after[i].join(), i * i);
}

TEST(ThreadPoolTest, DestructionRunsEveryQueuedTaskAndTheirChildren) {
  std::atomic<int> done{0};
  {
    std::latch hold(1);  // outlives the pool, whose destructor waits for the task using it
    ThreadPool pool("test", 1, 1);
    // Blocks the only thread, so the hundred tasks below are all still queued when the latch
    // opens.
    pool.spawn_detached([&] { hold.wait(); });
    for (int i = 0; i < 100; ++i) {
      pool.spawn_detached([&] {
        ++done;
        // This may run while the destructor is already waiting, so the pool has to accept new
        // tasks at that point. 100 parents and 100 children give 200.
        pool.spawn_detached([&] { ++done; });
      });
    }
    hold.count_down();
  }
  EXPECT_EQ(done.load(), 200);
}

TEST(ThreadPoolTest, MoveOnlyJobsAreAccepted) {
  ThreadPool pool("test", 1, 2);
  auto owned = std::make_unique<int>(5);
  // The lambda owns a unique_ptr and cannot be copied, so the pool has to store and run jobs by
  // moving them.
  auto h = pool.spawn([p = std::move(owned)] { return *p; });
  EXPECT_EQ(h.join(), 5);
}

TEST(ThreadPoolTest, ProcessPoolsAreDistinctAndRun) {
  EXPECT_NE(&task_pool(), &blocking_pool());
  EXPECT_EQ(&task_pool(), &task_pool());
  EXPECT_EQ(spawn([] { return 1; }).join(), 1);
  EXPECT_EQ(spawn_blocking([] { return 2; }).join(), 2);
  // A blocking job may wait for a task and the other way round.
  auto from_blocking = spawn_blocking([] { return spawn([] { return 3; }).join().value(); });
  EXPECT_EQ(from_blocking.join(), 3);
}

}  // namespace
}  // namespace orvex::runtime
