/*
 * Checks a bounded channel, whose sending half can be copied and whose receiving half is moved,
 * through what its calls return. A half is retired by moving it into a local of an inner block, so
 * the disconnect happens at a known point. Where one half has to wait, it runs as a ThreadPool
 * task and is collected with join_within, under a text that names what was awaited. Queued values
 * outlive their senders but not the receiver.
 */
#include "base/runtime/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/runtime/thread_pool.hpp"
#include "support/bounded_wait.hpp"

namespace orvex::runtime {
namespace {

using namespace std::chrono_literals;

TEST(ChannelTest, ClosedOnlyAfterTheLastSenderIsGoneAndTheQueueIsDrained) {
  auto [tx, rx] = channel<int>(4);
  auto second = tx;
  ASSERT_TRUE(tx.send(1).has_value());
  ASSERT_TRUE(second.send(2).has_value());
  { auto gone = std::move(tx); }
  // This value was sent through tx, which is gone by now: a sender that leaves does not take its
  // queued values with it.
  EXPECT_EQ(rx.try_recv(), 1);
  // One copy is still alive: not closed, just empty.
  EXPECT_EQ(rx.try_recv(), 2);
  EXPECT_EQ(rx.try_recv(), std::unexpected(TryRecvError::Empty));
  ASSERT_TRUE(second.send(3).has_value());
  { auto gone = std::move(second); }
  // 3 was queued before the last sender left, so it is still delivered. Only the next call, with
  // nothing queued and no sender alive, reports the closing.
  EXPECT_EQ(rx.recv(), 3);
  auto end = rx.recv();
  ASSERT_FALSE(end.has_value());
  EXPECT_EQ(to_string(end.error()), "closed");
  // The closed state is answered before any waiting, or this line would take its full hour.
  EXPECT_EQ(rx.recv_for(1h), std::unexpected(RecvError::Closed));
  EXPECT_EQ(rx.try_recv(), std::unexpected(TryRecvError::Closed));
}

TEST(ChannelTest, BlockedReceiverWakesWhenTheLastSenderLeaves) {
  ThreadPool pool("test", 1, 2);
  auto [tx, rx] = channel<int>(1);
  // The task may reach recv before or after tx goes. The result is the same: woken from its wait
  // or arriving late, it finds neither a value nor a sender.
  auto waiter = pool.spawn([rx = std::move(rx)]() mutable { return rx.recv().has_value(); });
  { auto gone = std::move(tx); }
  // The false is the task's own result, the has_value() of recv, and not a failed join.
  EXPECT_EQ(test::join_within(waiter, "the receiver woken by its last sender leaving"), false);
}

TEST(ChannelTest, SendGivesTheValueBackOnceTheReceiverIsGone) {
  auto [tx, rx] = channel<std::unique_ptr<int>>(1);
  // Takes the only slot and is never read, so the receiver leaves with the queue full.
  ASSERT_TRUE(tx.send(std::make_unique<int>(1)).has_value());
  EXPECT_FALSE(tx.is_closed());
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_closed());
  auto back = tx.send(std::make_unique<int>(2));
  ASSERT_FALSE(back.has_value());
  // The pointer was moved into the call, so the error is the caller's only way to keep a move-only
  // value that was not sent.
  ASSERT_NE(back.error(), nullptr);
  EXPECT_EQ(*back.error(), 2);
  auto try_back = tx.try_send(std::make_unique<int>(3));
  ASSERT_FALSE(try_back.has_value());
  // try_send can fail for two reasons, so its error pairs a reason with the value, while the error
  // of send is the value alone.
  EXPECT_EQ(try_back.error().reason, TrySendFailure::Closed);
  EXPECT_EQ(*try_back.error().value, 3);
}

TEST(ChannelTest, UnreadValuesAreDroppedWithTheReceiver) {
  auto [tx, rx] = channel<std::shared_ptr<int>>(2);
  auto value = std::make_shared<int>(1);
  ASSERT_TRUE(tx.send(value).has_value());
  // One count belongs to the local pointer and one to the copy in the queue.
  EXPECT_EQ(value.use_count(), 2);
  { auto gone = std::move(rx); }
  EXPECT_EQ(value.use_count(), 1);  // while the sender still lives
}

TEST(ChannelTest, SenderWaitingOnAFullQueueFailsWhenTheReceiverLeaves) {
  ThreadPool pool("test", 1, 2);
  auto [tx, rx] = channel<int>(1);
  ASSERT_TRUE(tx.send(1).has_value());
  // The task sends through a copy while the outer tx lives on, and nobody reads the 1 that fills
  // the queue, so only the receiver's leaving can end the send. If the receiver goes before the
  // task starts, the send fails in the same way.
  auto blocked = pool.spawn([tx = tx]() mutable { return tx.send(2); });
  { auto gone = std::move(rx); }
  // value() opens the result of the join. What is compared is the result of send inside it, whose
  // error is the 2 that was not sent.
  EXPECT_EQ(test::join_within(blocked, "the sender woken by its receiver leaving").value(), std::unexpected(2));
}

TEST(ChannelTest, CapacityBoundsTheQueue) {
  struct Case {
    std::size_t asked;
    std::size_t room;
  };
  // The last case shows that a channel asked for 0 still has one slot: its first try_send succeeds
  // and its second finds it full.
  for (const Case c : std::vector<Case>{{1, 1}, {3, 3}, {0, 1}}) {
    auto [tx, rx] = channel<int>(c.asked);
    for (std::size_t i = 0; i < c.room; ++i) ASSERT_TRUE(tx.try_send(int(i)).has_value()) << c.asked;
    auto full = tx.try_send(99);
    ASSERT_FALSE(full.has_value()) << c.asked;
    EXPECT_EQ(full.error().reason, TrySendFailure::Full);
    EXPECT_EQ(full.error().value, 99);
    // The oldest value comes out first, and taking it frees exactly the slot that the next
    // try_send needs.
    EXPECT_EQ(rx.recv(), 0);
    EXPECT_TRUE(tx.try_send(99).has_value()) << "room again after one recv";
  }
}

TEST(ChannelTest, FullSendWaitsForTheReceiverInOrder) {
  ThreadPool pool("test", 1, 2);
  auto [tx, rx] = channel<int>(2);
  // The sender moves into the task and leaves no copy here. The recv after the loop relies on
  // that: with a sender left in this scope it would wait forever instead of reporting the end.
  auto producer = pool.spawn([tx = std::move(tx)]() mutable {
    for (int i = 0; i < 500; ++i) {
      if (!tx.send(i)) return false;
    }
    return true;
  });
  for (int i = 0; i < 500; ++i) ASSERT_EQ(rx.recv(), i);
  EXPECT_EQ(test::join_within(producer, "the producer's end"), true);
  EXPECT_FALSE(rx.recv().has_value());
}

TEST(ChannelTest, RecvForTimesOutWhileASenderLives) {
  auto [tx, rx] = channel<int>(1);
  // tx is still in scope, which is why the answer is Timeout and not Closed.
  EXPECT_EQ(rx.recv_for(1ms), std::unexpected(RecvError::Timeout));
  ASSERT_TRUE(tx.send(5).has_value());
  EXPECT_EQ(rx.recv_for(1h), 5);
}

// A batch is every value queued, in order: at its turn, sooner once enough are queued (the senders
// wake the receiver then, and only then), and when none is queued at its turn, as soon as the first
// comes. The senders of a full channel go on once a batch has made room.
TEST(ChannelTest, ABatchComesAtItsTurnOrOnceEnoughAreQueued) {
  ThreadPool pool("test", 2, 4);
  // Already reached whenever a call below uses it, while far is an hour off, so a batch asked for
  // with far can come only through the count or the last sender leaving.
  const auto past = std::chrono::steady_clock::now();
  const auto far = past + 1h;
  std::vector<int> batch;
  {
    SCOPED_TRACE("at its turn");
    auto [tx, rx] = channel<int>(8);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(tx.send(i).has_value());
    // Three values are fewer than the 8 that would be enough, so it is the turn that releases this
    // batch.
    ASSERT_TRUE(rx.recv_batch(batch, past, 8).has_value());
    EXPECT_EQ(batch, (std::vector<int>{0, 1, 2}));
  }
  {
    SCOPED_TRACE("enough before its turn, the senders still there");
    auto [tx, rx] = channel<int>(8);
    std::atomic<bool> taken{false};
    auto producer = pool.spawn([tx = std::move(tx), &taken]() mutable {
      for (int i = 0; i < 3; ++i) (void)tx.send(i);
      // Keeps tx alive until the batch has been taken. If the task ended after its third send, the
      // closing could wake the receiver too, and the test would not show that the count did.
      test::wait_for_state([&] { return taken.load(); }, "the batch taken while its sender lives");
    });
    batch.clear();
    auto receiver = pool.spawn([&] { return rx.recv_batch(batch, far, 3).has_value(); });
    EXPECT_EQ(test::join_within(receiver, "a batch woken by enough values"), true);
    // Set only after the receiver was joined, and needed before the producer is joined, since the
    // producer waits for it.
    taken = true;
    (void)test::join_within(producer, "the producer's end");
    EXPECT_EQ(batch, (std::vector<int>{0, 1, 2}));
  }
  {
    SCOPED_TRACE("none at its turn: the first that comes");
    auto [tx, rx] = channel<int>(8);
    batch.clear();
    // Whether the task starts before or after the send below, it gets the same batch: its turn has
    // passed, so a single value is enough.
    auto receiver = pool.spawn([&rx, &batch, past] { return rx.recv_batch(batch, past, 8).has_value(); });
    ASSERT_TRUE(tx.send(7).has_value());
    EXPECT_EQ(test::join_within(receiver, "a batch of the first value after its turn"), true);
    EXPECT_EQ(batch, std::vector<int>{7});
  }
  {
    SCOPED_TRACE("the last sender leaving");
    auto [tx, rx] = channel<int>(8);
    ASSERT_TRUE(tx.send(4).has_value());
    batch.clear();
    // One value is short of 8 and the turn is an hour away, so this wait ends only when tx goes.
    // The call still succeeds because 4 was queued; the one after it finds nothing and fails.
    auto receiver = pool.spawn([&rx, &batch, far] { return rx.recv_batch(batch, far, 8).has_value(); });
    { auto gone = std::move(tx); }
    EXPECT_EQ(test::join_within(receiver, "a batch woken by its last sender leaving"), true);
    EXPECT_EQ(batch, std::vector<int>{4});
    EXPECT_FALSE(rx.recv_batch(batch, far, 8).has_value());
  }
  {
    SCOPED_TRACE("a full channel");
    auto [tx, rx] = channel<int>(2);
    auto producer = pool.spawn([tx = std::move(tx)]() mutable {
      for (int i = 0; i < 3; ++i) {
        if (!tx.send(i)) return false;
      }
      return true;
    });
    // Not cleared between calls, because recv_batch appends. The queue holds two values at most,
    // so the first batch is {0, 1}, which makes room for 2.
    std::vector<int> all;
    // The value 2 comes alone, below the count of 2, and is released by the producer's sender
    // going away. The call after that fails and ends the loop.
    while (rx.recv_batch(all, far, 2)) {
    }
    EXPECT_EQ(test::join_within(producer, "the producer's end"), true);
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2}));
  }
}

TEST(ChannelTest, ErrorTexts) {
  EXPECT_EQ(to_string(ChannelClosed{}), "closed");
  EXPECT_EQ(to_string(RecvError::Closed), "closed");
  EXPECT_EQ(to_string(RecvError::Timeout), "timed out");
  EXPECT_EQ(to_string(TryRecvError::Closed), "closed");
  EXPECT_EQ(to_string(TryRecvError::Empty), "empty");
  EXPECT_EQ(to_string(TrySendFailure::Closed), "closed");
  EXPECT_EQ(to_string(TrySendFailure::Full), "full");
}

}  // namespace
}  // namespace orvex::runtime
