// The progress figures of a sync, on a clock the test moves.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "sync/modpack_sync/sync_progress.hpp"

namespace orvex::modpack_sync {
namespace {

using namespace std::chrono_literals;

// The test moves at by hand and SyncProgress reads it through the function now() returns. That
// function holds this, so it sees each later change, and the clock must stay in place for as long
// as the progress object uses it.
struct ManualClock {
  std::chrono::steady_clock::time_point at{std::chrono::seconds(1000)};
  platform::SteadyNow now() {
    return [this] { return at; };
  }
};

TEST(SyncProgress, VerifyingEventsAreLimitedButTheLastAlwaysGoes) {
  ManualClock clock;
  SyncProgress progress(7, clock.now());
  // With a total of 0 there is nothing to verify, so no event comes out and the division by the
  // total never shows.
  EXPECT_FALSE(progress.verifying(0, 0));
  struct Step {
    std::chrono::milliseconds advance;
    std::uint64_t done;
    bool sent;
    double percentage;
  };
  // Verification fills the first 10 percent: 60 of 100 gives 6.0. An event needs 100 ms since the
  // last one sent, so 50 ms is too soon and 50 + 50 ms is enough. The last row comes only 10 ms
  // after an event but passes because done equals total.
  const Step steps[] = {{0ms, 0, true, 0.0}, {50ms, 50, false, 0}, {50ms, 60, true, 6.0},
                        {10ms, 70, false, 0}, {0ms, 100, true, 10.0}};
  for (const Step& s : steps) {
    clock.at += s.advance;
    auto event = progress.verifying(s.done, 100);
    ASSERT_EQ(event.has_value(), s.sent) << s.done;
    // Rows that send nothing stop here, so their percentage of 0 is never compared.
    if (!event) continue;
    EXPECT_EQ(event->status, "verifying");
    EXPECT_DOUBLE_EQ(event->percentage, s.percentage);
    EXPECT_EQ(event->downloaded, s.done);
    EXPECT_EQ(event->total, 100u);
    EXPECT_EQ(event->totalFiles, 7u);
  }
}

TEST(SyncProgress, DownloadPhaseFromPreparingToCompleted) {
  ManualClock clock;
  SyncProgress progress(5, clock.now());
  (void)progress.verifying(100, 100);
  // 2 files are already complete and 1000 bytes in two files remain to be fetched.
  progress.planned(2, 1000, {{"a", 600}, {"b", 400}}, 2);
  auto first = progress.first_event();
  EXPECT_EQ(first.status, "preparing");
  EXPECT_DOUBLE_EQ(first.percentage, 10.0);
  EXPECT_EQ(first.completedFiles, 2u);
  EXPECT_EQ(first.total, 1000u);

  progress.transfer_started();
  clock.at += 50ms;
  EXPECT_FALSE(progress.downloading({"a", 300}));  // within 100 ms of the start
  clock.at += 50ms;
  auto event = progress.downloading({"a", 600});
  ASSERT_TRUE(event);
  EXPECT_EQ(event->status, "downloading");
  EXPECT_EQ(event->currentFile, "a");
  EXPECT_EQ(event->downloaded, 600u);
  // The transfer fills 10 to 99 percent: 600 of 1000 bytes gives 10 + 89 * 0.6 = 63.4.
  EXPECT_DOUBLE_EQ(event->percentage, 10 + 89 * 0.6);
  EXPECT_DOUBLE_EQ(event->elapsed, 0.1);
  // 600 bytes in 0.1 s is 6000 per second, which leaves 400 / 6000 s for the rest.
  EXPECT_DOUBLE_EQ(event->speed, 6000);
  EXPECT_NEAR(event->remaining, 400.0 / 6000, 1e-12);
  // The 2 complete from the start plus "a", which has reached its full 600 bytes.
  EXPECT_EQ(event->completedFiles, 3u);

  // A retried file starts again from 0: the bytes go down, the percentage does not.
  clock.at += 100ms;
  event = progress.downloading({"a", 10});
  ASSERT_TRUE(event);
  EXPECT_EQ(event->downloaded, 10u);
  EXPECT_DOUBLE_EQ(event->percentage, 10 + 89 * 0.6);
  EXPECT_EQ(event->completedFiles, 2u);

  clock.at += 1s;
  auto applying = progress.applying();
  EXPECT_EQ(applying.status, "applying");
  EXPECT_DOUBLE_EQ(applying.percentage, 99.0);
  EXPECT_EQ(applying.completedFiles, 4u);
  // Applying reports the whole plan as fetched, though the last count for "a" was 10 and "b" never
  // reported.
  EXPECT_EQ(applying.downloaded, 1000u);
  // Counted from transfer_started: 50 + 50 + 100 ms + 1 s.
  EXPECT_DOUBLE_EQ(applying.elapsed, 1.2);
  auto done = progress.completed();
  EXPECT_EQ(done.status, "completed");
  EXPECT_DOUBLE_EQ(done.percentage, 100.0);
  EXPECT_EQ(done.completedFiles, 5u);
  EXPECT_EQ(done.totalFiles, 5u);
}

TEST(SyncProgress, NothingOrOnlyEmptyFilesToFetch) {
  ManualClock clock;
  SyncProgress progress(3, clock.now());
  progress.planned(1, 0, {{"empty", 0}, {"empty2", 0}}, 2);
  auto first = progress.first_event();
  EXPECT_EQ(first.status, "verifying");
  EXPECT_DOUBLE_EQ(first.percentage, 100.0);
  progress.transfer_started();
  clock.at += 200ms;
  auto event = progress.downloading({"empty", 0});
  ASSERT_TRUE(event);
  // With 0 bytes planned the percentage is 100, not the result of 0 / 0.
  EXPECT_DOUBLE_EQ(event->percentage, 100.0);
  EXPECT_EQ(event->completedFiles, 2u);  // the empty file counts as done, plus the skipped one
}

TEST(SyncProgress, AClockGoingBackCountsAsNoTime) {
  ManualClock clock;
  SyncProgress progress(1, clock.now());
  progress.planned(0, 10, {{"a", 10}}, 1);
  progress.transfer_started();
  clock.at -= 1s;
  // One second before the start counts as 0 ms elapsed, which is under the 100 ms limit.
  EXPECT_FALSE(progress.downloading({"a", 5}));
  clock.at += 2s;
  auto event = progress.downloading({"a", 10});
  ASSERT_TRUE(event);
  // The clock now stands at -1 + 2 = 1 s after the start; the step back did not move the start
  // itself.
  EXPECT_DOUBLE_EQ(event->elapsed, 1.0);
}

}  // namespace
}  // namespace orvex::modpack_sync
