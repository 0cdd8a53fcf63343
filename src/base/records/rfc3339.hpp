// UTC instants and their RFC 3339 texts.
//
// Two written forms, fixed per field: the offset form (2025-03-01T08:00:00.500+00:00) and the Z form
// (2025-03-01T08:00:00.123456700Z). The fraction is left out when zero, else it has 3, 6 or 9 digits,
// the fewest that are exact. Reading takes Z or any ±hh:mm offset and converts to UTC.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/records/record_codec.hpp"

namespace orvex::records {

// An instant in UTC to the nanosecond. Kept as whole seconds plus a fraction rather than a
// std::chrono time point so that every four-digit year fits.
struct UtcTime {
  std::int64_t seconds = 0;       // since 1970-01-01T00:00:00Z, rounded down
  std::uint32_t nanoseconds = 0;  // 0 to 999999999, after `seconds`

  static UtcTime from(std::chrono::system_clock::time_point t);
  static UtcTime from_unix_seconds(std::int64_t s) { return {s, 0}; }

  friend auto operator<=>(const UtcTime&, const UtcTime&) = default;
};

enum class Rfc3339Form {
  offset,  // ends in +00:00
  z,       // ends in Z
};

// Years 0 to 9999 have four digits; any other year is written with its sign (+10000, -0001).
void append_rfc3339(std::string& out, const UtcTime& t, Rfc3339Form form);
std::string format_rfc3339(const UtcTime& t, Rfc3339Form form);

// "YYYYMMDD-hhmmss" of the second `t` falls in: the stamp in the names of what is kept or set aside
// (game logs, support reports, moved mods, unreadable records, sync folders).
std::string compact_utc_stamp(const UtcTime& t);

// YYYY-MM-DD, then T (or t, or a space), hh:mm:ss, an optional fraction of any length (digits past
// the ninth are dropped), then Z (or z) or ±hh:mm. Leap seconds (:60) are refused: nothing here
// writes them. The error is the message alone.
std::expected<UtcTime, std::string> parse_rfc3339(std::string_view text);

// A date-time field: a JSON string, read by parse_rfc3339 and written in the Z form.
struct UtcTimeText {
  static constexpr std::string_view expecting = "an RFC 3339 formatted date and time string";
  static std::expected<UtcTime, std::string> parse(std::string_view text) { return parse_rfc3339(text); }
  static void format(const UtcTime& t, std::string& out) { append_rfc3339(out, t, Rfc3339Form::z); }
};

template <>
struct Codec<UtcTime> : TextCodec<UtcTime, UtcTimeText> {};

}  // namespace orvex::records
