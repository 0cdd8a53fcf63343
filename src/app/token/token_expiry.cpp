#include "app/token/token_expiry.hpp"

#include <limits>

#include "base/records/rfc3339.hpp"

namespace orvex::token {

std::string expires_at_text(std::int64_t exp) {
  if (exp < kFirstDatedSecond || exp > kLastDatedSecond) return "unknown";
  return records::format_rfc3339(records::UtcTime::from_unix_seconds(exp), records::Rfc3339Form::offset);
}

std::int64_t remaining_seconds(std::int64_t exp, std::int64_t now) {
  if (exp <= now) return 0;
  std::int64_t difference = 0;
  // Positive here, so the only overflow is past the maximum (a far expiry seen from before 1970).
  if (__builtin_sub_overflow(exp, now, &difference)) return std::numeric_limits<std::int64_t>::max();
  return difference;
}

std::int64_t unix_seconds(std::chrono::system_clock::time_point t) { return records::UtcTime::from(t).seconds; }

}  // namespace orvex::token
