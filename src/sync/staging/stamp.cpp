#include "sync/staging/layout.hpp"

#include <fmt/format.h>

#include "base/records/rfc3339.hpp"

namespace orvex::staging {

std::string stamp_name(std::chrono::system_clock::time_point when) {
  // The fraction counts forward from the whole second, before 1970 as after.
  const records::UtcTime utc = records::UtcTime::from(when);
  return fmt::format("{}-{:09}", records::compact_utc_stamp(utc), utc.nanoseconds);
}

}  // namespace orvex::staging
