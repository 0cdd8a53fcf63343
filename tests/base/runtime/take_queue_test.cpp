// The shared queue of a parallel run and its first-failure mark.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/runtime/parallel_chunks.hpp"

namespace orvex::runtime {
namespace {

TEST(TakeQueue, HeaviestFirstTiesInIndexOrderEachOnce) {
  // The two 9s lead as indices 1 and 4, then the 3s as 0 and 2, then 3 and 5.
  const std::vector<int> weights = {3, 9, 3, 1, 9, 0};
  auto queue = TakeQueue::heaviest_first(weights.size(), [&](std::size_t i) { return weights[i]; });
  std::vector<std::size_t> taken;
  while (auto next = queue.take()) taken.push_back(*next);
  EXPECT_EQ(taken, (std::vector<std::size_t>{1, 4, 0, 2, 3, 5}));
  EXPECT_FALSE(queue.take());
}

TEST(TakeQueue, ThreadsTakeEveryIndexExactlyOnce) {
  // Only seven different weights for 5000 indices, so nearly all of them are ties.
  auto queue = TakeQueue::heaviest_first(5000, [](std::size_t i) { return i % 7; });
  std::mutex mutex;
  // A multiset keeps an index taken twice, which a set would hide.
  std::multiset<std::size_t> seen;
  parallel_chunks(8, [&](std::size_t) {
    std::vector<std::size_t> mine;
    while (auto next = queue.take()) mine.push_back(*next);
    // Locked only to merge. The takes above run without this mutex, so the queue itself has to
    // keep the threads apart.
    std::lock_guard lock(mutex);
    seen.insert(mine.begin(), mine.end());
  });
  ASSERT_EQ(seen.size(), 5000u);
  for (std::size_t i = 0; i < 5000; ++i) EXPECT_EQ(seen.count(i), 1u) << i;
}

TEST(FirstFailure, KeepsTheLowestIndexWhateverTheOrderOfNotes) {
  FirstFailure failure;
  EXPECT_EQ(failure.index(), FirstFailure::none);
  // With nothing noted, no index counts as passed, however large.
  EXPECT_FALSE(failure.passed(1'000'000));
  failure.note(30);
  failure.note(9);
  failure.note(12);
  EXPECT_EQ(failure.index(), 9u);
  // Only indices above the failure are passed. 9 itself is not, nor is 3, which could still turn
  // out to be an earlier failure.
  EXPECT_FALSE(failure.passed(9));
  EXPECT_FALSE(failure.passed(3));
  EXPECT_TRUE(failure.passed(10));
}

}  // namespace
}  // namespace orvex::runtime
