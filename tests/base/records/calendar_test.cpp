// The one calendar of the date texts: known day counts on both sides of 1970 and of year 0, the
// dates that do not exist, years far beyond std::chrono's, and weekdays.
#include "base/records/calendar.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace orvex::records {
namespace {

struct KnownDay {
  CivilDate date;
  std::int64_t days;
};

// Checked against another implementation of the proleptic Gregorian calendar.
const std::vector<KnownDay> known_days = {
    {{1970, 1, 1}, 0},
    {{1969, 12, 31}, -1},
    {{2000, 2, 29}, 11016},
    {{2024, 2, 29}, 19782},
    {{2100, 3, 1}, 47541},
    {{1600, 3, 1}, -135080},
    {{1, 1, 1}, -719162},
    {{0, 1, 1}, -719528},
    {{-1, 1, 1}, -719893},
    {{9999, 12, 31}, 2932896},
    {{10000, 1, 1}, 2932897},
    {{262142, 12, 31}, 95026236},
    {{-262143, 1, 1}, -96465292},
};

TEST(Calendar, KnownDayCountsBothWays) {
  for (const KnownDay& k : known_days) {
    SCOPED_TRACE(k.days);
    EXPECT_EQ(days_from_civil(k.date), k.days);
    EXPECT_EQ(civil_from_days(k.days), k.date);
  }
}

TEST(Calendar, DatesThatDoNotExist) {
  const CivilDate none[] = {
      {2023, 2, 29}, {1900, 2, 29}, {2000, 4, 31}, {2000, 1, 32}, {2000, 1, 0}, {2000, 0, 1}, {2000, 13, 1},
      // Kept in a byte, 257 would read as 1.
      {2000, 1, 257}, {2000, 257, 1},
  };
  for (const CivilDate& date : none) {
    EXPECT_EQ(days_from_civil(date), std::nullopt) << date.year << "-" << date.month << "-" << date.day;
  }
  EXPECT_TRUE(days_from_civil({2000, 2, 29})) << "a leap year of the 400 rule";
}

TEST(Calendar, EveryDayReadsBackOverAndBeyondTheFourDigitYears) {
  for (std::int64_t days = -1'000'000; days <= 3'000'000; days += 1009) {
    const CivilDate date = civil_from_days(days);
    ASSERT_EQ(days_from_civil(date), days) << days;
  }
  // A token's expiry is any 64-bit second: the day counts of its two ends.
  for (const std::int64_t days : {std::numeric_limits<std::int64_t>::max() / 86400,
                                  std::numeric_limits<std::int64_t>::min() / 86400 - 1}) {
    EXPECT_EQ(days_from_civil(civil_from_days(days)), days) << days;
  }
  // RFC 2822's nine-digit years.
  const auto far = days_from_civil({999'999'999, 12, 31});
  ASSERT_TRUE(far);
  EXPECT_EQ(civil_from_days(*far), (CivilDate{999'999'999, 12, 31}));
  EXPECT_EQ(civil_from_days(*far + 1), (CivilDate{1'000'000'000, 1, 1}));
}

TEST(Calendar, Weekdays) {
  EXPECT_EQ(weekday_of_days(0), std::chrono::Thursday);
  EXPECT_EQ(weekday_of_days(-1), std::chrono::Wednesday);
  EXPECT_EQ(weekday_of_days(*days_from_civil({1994, 11, 6})), std::chrono::Sunday);
  EXPECT_EQ(weekday_of_days(*days_from_civil({1, 1, 1})), std::chrono::Monday);
  EXPECT_EQ(weekday_of_days(*days_from_civil({9999, 12, 31})), std::chrono::Friday);
  // Far outside std::chrono's years, and at the ends of the 64-bit seconds.
  EXPECT_EQ(weekday_of_days(-96465292), std::chrono::Thursday);  // -262143-01-01
  EXPECT_EQ(weekday_of_days(95026236), std::chrono::Monday);     // 262142-12-31
  EXPECT_EQ(weekday_of_days(std::numeric_limits<std::int64_t>::max() / 86400), std::chrono::Sunday);
  EXPECT_EQ(weekday_of_days(std::numeric_limits<std::int64_t>::min() / 86400 - 1), std::chrono::Sunday);
}

}  // namespace
}  // namespace orvex::records
