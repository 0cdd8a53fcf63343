#include "base/records/calendar.hpp"

namespace orvex::records {

namespace {

constexpr std::int64_t kCycleDays = 146097;  // 400 years
constexpr std::int64_t kCycleYears = 400;

// How many whole cycles of `length` lie before `value` (rounded down, also below zero).
std::int64_t cycles_before(std::int64_t value, std::int64_t length) {
  const std::int64_t q = value / length;
  return value % length < 0 ? q - 1 : q;
}

// Days of the first cycle after 1970-01-01, which std::chrono holds whole.
std::chrono::sys_days in_first_cycle(std::int64_t days, std::int64_t cycles) {
  return std::chrono::sys_days(std::chrono::days(days - cycles * kCycleDays));
}

}  // namespace

std::optional<std::int64_t> days_from_civil(const CivilDate& date) {
  // std::chrono keeps a month and a day in one byte each: larger values would wrap into real ones.
  if (date.month > 12 || date.day > 31) return std::nullopt;
  const std::int64_t cycles = cycles_before(date.year - 1970, kCycleYears);
  const std::chrono::year_month_day civil{std::chrono::year(static_cast<int>(date.year - cycles * kCycleYears)),
                                          std::chrono::month(date.month), std::chrono::day(date.day)};
  if (!civil.ok()) return std::nullopt;
  return std::chrono::sys_days(civil).time_since_epoch().count() + cycles * kCycleDays;
}

CivilDate civil_from_days(std::int64_t days) {
  const std::int64_t cycles = cycles_before(days, kCycleDays);
  const std::chrono::year_month_day civil{in_first_cycle(days, cycles)};
  return {static_cast<int>(civil.year()) + cycles * kCycleYears, static_cast<unsigned>(civil.month()),
          static_cast<unsigned>(civil.day())};
}

std::chrono::weekday weekday_of_days(std::int64_t days) {
  return std::chrono::weekday(in_first_cycle(days, cycles_before(days, kCycleDays)));
}

}  // namespace orvex::records
