/*
 * Checks that sleep_for answers true after a full sleep and false when a stop request ends it,
 * whether made before or during the sleep.
 */
#include "base/runtime/sleep.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

namespace orvex::runtime {
namespace {

using namespace std::chrono_literals;

TEST(SleepTest, FullSleepAnswersTrue) {
  std::stop_source never;
  EXPECT_TRUE(sleep_for(1ms, never.get_token()));
  // A default token has no stop state, so no request can ever reach it.
  EXPECT_TRUE(sleep_for(1ms, std::stop_token{}));
}

TEST(SleepTest, StopCutsTheSleepShort) {
  std::stop_source already;
  already.request_stop();
  EXPECT_FALSE(sleep_for(1h, already.get_token()));

  std::stop_source later;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(5ms);
    later.request_stop();
  });
  // An hour-long sleep ends only because of the stop request.
  EXPECT_FALSE(sleep_for(1h, later.get_token()));
}

}  // namespace
}  // namespace orvex::runtime
