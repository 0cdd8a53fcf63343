/*
 * Pins the text that stamp_name makes of a moment, and that moments as little as a nanosecond
 * apart get different names.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "sync/staging/layout.hpp"

namespace orvex::staging {
namespace {

using namespace std::chrono;

TEST(StampNameTest, UtcFieldsWithNineDigitNanoseconds) {
  struct Case {
    system_clock::time_point when;
    const char* name;
  };
  const auto at = [](sys_days day, nanoseconds in_day) { return system_clock::time_point(day + in_day); };
  // Half a second before the epoch must round down to 23:59:59 with 500000000 left over; rounding
  // towards zero would give 1970 and a negative fraction.
  const Case cases[] = {
      {at(2024y / 3 / 9, 7h + 5min + 3s + 42ns), "20240309-070503-000000042"},
      {at(1999y / 12 / 31, 23h + 59min + 59s + 999'999'999ns), "19991231-235959-999999999"},
      {at(1970y / 1 / 1, 0ns), "19700101-000000-000000000"},
      // Before the epoch the fraction still counts forward from the whole second.
      {at(1969y / 12 / 31, 23h + 59min + 59s + 500ms), "19691231-235959-500000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(stamp_name(c.when), c.name);
}

TEST(StampNameTest, MomentsApartGiveDifferentNames) {
  const auto now = system_clock::now();
  EXPECT_NE(stamp_name(now), stamp_name(now + 3ms));
  // A fraction cut to microseconds would make these two names equal.
  EXPECT_NE(stamp_name(now), stamp_name(now + 1ns));
}

}  // namespace
}  // namespace orvex::staging
