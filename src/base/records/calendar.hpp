// The one calendar of the date texts (RFC 3339, RFC 2822): the proleptic Gregorian calendar of
// std::chrono, over 64-bit day counts since 1970-01-01.
//
// std::chrono::year stops at ±32767, and our instants go far beyond (a token's expiry is any
// 64-bit second). The calendar repeats every 400 years, 146097 days, a whole number of weeks: a
// date is moved into std::chrono's range by whole cycles and moved back after.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvex::records {

struct CivilDate {
  std::int64_t year = 1970;  // 0 is 1 BC, -1 is 2 BC
  unsigned month = 1;        // 1 to 12
  unsigned day = 1;          // 1 to the month's length

  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Days since 1970-01-01; none when the date does not exist (month 13, 29 February of a common
// year, day 0). Years of up to 15 digits.
std::optional<std::int64_t> days_from_civil(const CivilDate& date);

// The date of a day count; every 64-bit count has one.
CivilDate civil_from_days(std::int64_t days);

std::chrono::weekday weekday_of_days(std::int64_t days);

}  // namespace orvex::records
