#include "base/runtime/parallel_chunks.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/bounded_wait.hpp"

namespace orvex::runtime {
namespace {

TEST(ParallelChunks, EveryIndexRunsOnceAndEachChunkHasItsOwnThread) {
  struct Case {
    std::size_t count;
    std::size_t chunk_size;
    std::size_t chunks;
  };
  const Case cases[] = {{0, 4, 0}, {1, 4, 1}, {7, 0, 7}, {9, 2, 5}, {8, 8, 1}, {5, 100, 1}, {64, 3, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " by " << c.chunk_size);
    std::vector<int> runs(c.count, 0);
    std::vector<std::thread::id> thread_of(c.count);
    parallel_for_each(c.count, c.chunk_size, [&](std::size_t i) {
      ++runs[i];
      thread_of[i] = std::this_thread::get_id();
    });
    EXPECT_EQ(runs, std::vector<int>(c.count, 1));
    std::set<std::thread::id> threads(thread_of.begin(), thread_of.end());
    EXPECT_EQ(threads.size(), c.chunks);
    // Without a watch the caller's thread works too: it takes the first chunk.
    if (c.count > 0) {
      EXPECT_EQ(thread_of.front(), std::this_thread::get_id());
    }
  }
}

// A body's exception must reach the caller, or the caller takes work that never ran for done. The
// other chunks still run to their end first, and the first failure in chunk order is the one seen.
TEST(ParallelChunks, AnExceptionFromABodyIsRethrownOnceEveryChunkHasEnded) {
  struct Case {
    const char* name;
    std::set<std::size_t> throwing;
    bool watched;
    const char* seen;
  };
  const Case cases[] = {
      {"the caller's own chunk", {0}, false, "chunk 0"},
      {"another thread's chunk", {2}, false, "chunk 2"},
      {"the last chunk", {5}, false, "chunk 5"},
      {"two chunks, the first in order wins", {1, 4}, false, "chunk 1"},
      {"every chunk", {0, 1, 2, 3, 4, 5}, false, "chunk 0"},
      {"a watched run", {3}, true, "chunk 3"},
      {"a watched run, first chunk", {0, 3}, true, "chunk 0"},
  };
  constexpr std::size_t kChunks = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each chunk that does not throw waits until every throwing one has thrown, so a failure is
    // always known before the others end.
    std::latch thrown(static_cast<std::ptrdiff_t>(c.throwing.size()));
    std::vector<std::atomic<bool>> ended(kChunks);
    ChunkWatch watch;
    if (c.watched) watch.poll = [] {};
    std::string seen;
    try {
      parallel_chunks(
          kChunks,
          [&](std::size_t chunk) {
            if (c.throwing.contains(chunk)) {
              thrown.count_down();
              throw std::runtime_error("chunk " + std::to_string(chunk));
            }
            // The caller's own chunk cannot wait for a later one that the caller itself would run.
            if (chunk != 0 || c.watched) thrown.wait();
            ended[chunk] = true;
          },
          watch);
    } catch (const std::runtime_error& e) {
      seen = e.what();
    }
    EXPECT_EQ(seen, c.seen);
    for (std::size_t chunk = 0; chunk < kChunks; ++chunk) {
      if (!c.throwing.contains(chunk)) {
        EXPECT_TRUE(ended[chunk]) << "chunk " << chunk << " had not ended";
      }
    }
  }
}

TEST(ParallelChunks, AWatchingCallerPollsWhileTheChunksRunAndRunsNoneItself) {
  constexpr std::size_t kChunks = 4;
  std::latch polled(1);
  std::atomic<int> polls{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  ChunkWatch watch{[&] {
                     if (polls.fetch_add(1) == 0) polled.count_down();
                   },
                   std::chrono::milliseconds(1)};
  parallel_chunks(
      kChunks,
      [&](std::size_t) {
        polled.wait();  // no chunk ends before the caller has polled once
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
      },
      watch);
  EXPECT_GE(polls.load(), 1);
  EXPECT_EQ(threads.size(), kChunks);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

// The threads of a run wait for the next one's chunks instead of ending; a later run still gives
// each chunk a thread of its own.
TEST(ParallelChunks, ALaterRunTakesTheThreadsAnEarlierRunLeftIdle) {
  constexpr std::size_t kChunks = 4;
  auto threads_of_a_run = [] {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    parallel_chunks(kChunks, [&](std::size_t chunk) {
      if (chunk == 0) return;  // the caller's own
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    });
    return threads;
  };
  // None idle yet in this process (threads left by an earlier test leave after a few seconds).
  test::wait_for_state([] { return idle_chunk_threads() == 0; }, "no chunk thread idle");
  const std::set<std::thread::id> first = threads_of_a_run();
  ASSERT_EQ(first.size(), kChunks - 1);
  // They go idle once their chunk has ended, which may come after the run has returned.
  test::wait_for_state([] { return idle_chunk_threads() == kChunks - 1; }, "the first run's threads going idle");
  const std::set<std::thread::id> second = threads_of_a_run();
  EXPECT_EQ(second, first);
}

// A child made by fork() after a run has none of the threads left idle by it; its own runs start
// threads of their own.
TEST(ParallelChunks, AForkedChildRunsItsChunksWithoutItsParentsIdleThreads) {
  constexpr std::size_t kChunks = 4;
  parallel_chunks(kChunks, [](std::size_t) {});
  test::wait_for_state([] { return idle_chunk_threads() >= kChunks - 1; }, "the run's threads going idle");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<std::size_t> ran{0};
    parallel_chunks(kChunks, [&](std::size_t) { ran.fetch_add(1); });
    ::_exit(ran.load() == kChunks && idle_chunk_threads() <= kChunks - 1 ? 0 : 1);
  }
  // A child stuck on a chunk no thread runs would never end: it is given a minute.
  int status = 0;
  pid_t ended = 0;
  test::reached_within([&] { return (ended = ::waitpid(child, &status, WNOHANG)) != 0; }, std::chrono::seconds(60),
                       std::chrono::milliseconds(5));
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the child's run never ended";
  }
  ASSERT_EQ(ended, child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace orvex::runtime
