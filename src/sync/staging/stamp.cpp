#include <fmt/format.h>

#include <ctime>

#include "sync/staging/layout.hpp"

namespace orvex::staging {

std::string stamp_name(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<nanoseconds>(when.time_since_epoch());
  // floor, not truncation: a time before 1970 keeps a nanosecond field in [0, 1e9).
  const auto whole = floor<seconds>(since_epoch);
  const auto nanos = (since_epoch - whole).count();
  const std::time_t seconds_value = static_cast<std::time_t>(whole.count());
  std::tm utc{};
  ::gmtime_r(&seconds_value, &utc);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}-{:09}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, nanos);
}

}  // namespace orvex::staging
