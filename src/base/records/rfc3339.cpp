/*
 * Converts between RFC 3339 text and UtcTime, and builds compact stamps for names. Reading runs a
 * Cursor once from left to right, checks ranges, then subtracts the offset to reach UTC. Writing
 * goes the other way: seconds are split into a day number and a second within the day, and
 * civil_from_days supplies the date. Both writers rely on floor_div so that instants before 1970
 * land on the right day.
 */
#include "base/records/rfc3339.hpp"

#include <fmt/format.h>

#include "base/error/try.hpp"
#include "base/records/calendar.hpp"
#include "base/text/ascii.hpp"
#include "base/text/decimal.hpp"

namespace orvex::records {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds down where C++ division rounds toward zero. For -1 / 86400 the quotient is 0 and the
// remainder is not, so the result is -1: one second before the epoch is second 86399 of the day
// before. `b` must not be 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// These literals live for the whole program, so the parser can return views of them as errors
// without allocating.
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kTrailing = "trailing input";

// Holds a view, not a copy: the text must outlive the cursor. Failed reads leave the position
// unchanged.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return text_.empty(); }
  // The cast keeps bytes from 0x80 up positive, so none can be confused with the -1 that marks the
  // end.
  int peek() const { return at_end() ? -1 : static_cast<unsigned char>(text_.front()); }
  bool peek_digit() const { return !at_end() && text::is_ascii_digit(text_.front()); }
  // `count` must not exceed what is left, since remove_prefix has undefined behaviour beyond that;
  // callers check first.
  void skip(std::size_t count = 1) { text_.remove_prefix(count); }

  // Exactly `count` decimal digits.
  std::expected<unsigned, std::string_view> digits(std::size_t count) {
    // Works on a copy that substr cuts short near the end. For two digits, "2" is used up but has
    // length 1, so it is too short; "2a" leaves "a", so it is invalid.
    std::string_view field = text_.substr(0, count);
    const std::size_t available = field.size();
    // Four digits at most: never an overflow.
    if (const auto value = text::read_decimal(field); value && field.empty() && available == count) {
      skip(count);
      return static_cast<unsigned>(*value);
    }
    // The first byte that is no digit is the fault; with digits only, the text ended too soon.
    return std::unexpected(field.empty() ? kTooShort : kInvalid);
  }

  // A fraction of a second of any length, in nanoseconds: the digits past the ninth are dropped.
  std::expected<std::uint32_t, std::string_view> fraction() {
    std::string_view first = text_.substr(0, 9);
    const std::size_t available = first.size();
    const auto value = text::read_decimal(first);
    if (!value) return std::unexpected(at_end() ? kTooShort : kInvalid);
    // Digits actually read. For ".5" this is 1 and the value 5, which the loop below multiplies by
    // ten eight times to give 500000000. Nine digits at most fit in 32 bits.
    std::size_t kept = available - first.size();
    skip(kept);
    while (peek_digit()) skip();
    auto nanos = static_cast<std::uint32_t>(*value);
    for (; kept < 9; ++kept) nanos *= 10;
    return nanos;
  }

  std::expected<void, std::string_view> expect(char wanted) {
    const int c = peek();
    if (c < 0) return std::unexpected(kTooShort);
    if (c != static_cast<unsigned char>(wanted)) return std::unexpected(kInvalid);
    skip();
    return {};
  }

 private:
  std::string_view text_;
};

std::expected<UtcTime, std::string_view> parse(std::string_view text) {
  Cursor in(text);
  const auto year = ORVEX_TRY(in.digits(4));
  ORVEX_TRY(in.expect('-'));
  const auto month = ORVEX_TRY(in.digits(2));
  ORVEX_TRY(in.expect('-'));
  const auto day = ORVEX_TRY(in.digits(2));

  const int sep = in.peek();
  if (sep < 0) return std::unexpected(kTooShort);
  if (sep != 'T' && sep != 't' && sep != ' ') return std::unexpected(kInvalid);
  in.skip();

  const auto hour = ORVEX_TRY(in.digits(2));
  ORVEX_TRY(in.expect(':'));
  const auto minute = ORVEX_TRY(in.digits(2));
  ORVEX_TRY(in.expect(':'));
  const auto second = ORVEX_TRY(in.digits(2));

  std::uint32_t nanos = 0;
  if (in.peek() == '.') {
    in.skip();
    nanos = ORVEX_TRY(in.fraction());
  }

  std::int64_t offset_seconds = 0;
  const int zone = in.peek();
  if (zone < 0) return std::unexpected(kTooShort);
  if (zone == 'Z' || zone == 'z') {
    in.skip();
  } else if (zone == '+' || zone == '-') {
    in.skip();
    const auto oh = ORVEX_TRY(in.digits(2));
    ORVEX_TRY(in.expect(':'));
    const auto om = ORVEX_TRY(in.digits(2));
    // Checked at once, while the date and time ranges wait until the whole text has been read, so
    // a malformed tail is reported before an impossible date.
    if (oh > 23 || om > 59) return std::unexpected(kOutOfRange);
    // The cast comes before the sign is applied; multiplying the unsigned value by -1 would wrap.
    offset_seconds = (zone == '+' ? 1 : -1) * static_cast<std::int64_t>(oh * 3600 + om * 60);
  } else {
    return std::unexpected(kInvalid);
  }
  if (!in.at_end()) return std::unexpected(kTrailing);

  const auto days = days_from_civil({year, month, day});
  if (!days || hour > 23 || minute > 59 || second > 59) return std::unexpected(kOutOfRange);
  const std::int64_t local = *days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  // Local time is ahead of UTC for a positive offset, hence the subtraction: 10:00 at +02:00
  // becomes 08:00.
  return UtcTime{local - offset_seconds, nanos};
}

}  // namespace

std::string compact_utc_stamp(const UtcTime& t) {
  const std::int64_t days = floor_div(t.seconds, kSecondsPerDay);
  const std::int64_t in_day = t.seconds - days * kSecondsPerDay;
  const CivilDate date = civil_from_days(days);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", date.year, date.month, date.day, in_day / 3600, in_day / 60 % 60,
                     in_day % 60);
}

UtcTime UtcTime::from(std::chrono::system_clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  // Rounding down keeps the fraction non-negative: -1 ns becomes second -1 plus 999999999 ns.
  const std::int64_t s = floor_div(ns, 1'000'000'000);
  return {s, static_cast<std::uint32_t>(ns - s * 1'000'000'000)};
}

void append_rfc3339(std::string& out, const UtcTime& t, Rfc3339Form form) {
  const std::int64_t days = floor_div(t.seconds, kSecondsPerDay);
  const std::int64_t in_day = t.seconds - days * kSecondsPerDay;
  const CivilDate date = civil_from_days(days);
  auto it = std::back_inserter(out);
  if (date.year >= 0 && date.year <= 9999) {
    fmt::format_to(it, "{:04}", date.year);
  } else {
    // The width of 5 counts the sign, leaving at least four digits.
    fmt::format_to(it, "{:+05}", date.year);
  }
  fmt::format_to(it, "-{:02}-{:02}T{:02}:{:02}:{:02}", date.month, date.day, in_day / 3600, in_day / 60 % 60,
                 in_day % 60);
  const std::uint32_t ns = t.nanoseconds;
  if (ns == 0) {
    // no fraction
  } else if (ns % 1'000'000 == 0) {
    // Zero padding keeps the place value: 5000000 ns is written as .005, not .5.
    fmt::format_to(it, ".{:03}", ns / 1'000'000);
  } else if (ns % 1'000 == 0) {
    fmt::format_to(it, ".{:06}", ns / 1'000);
  } else {
    fmt::format_to(it, ".{:09}", ns);
  }
  out += form == Rfc3339Form::z ? "Z" : "+00:00";
}

std::string format_rfc3339(const UtcTime& t, Rfc3339Form form) {
  std::string out;
  append_rfc3339(out, t, form);
  return out;
}

std::expected<UtcTime, std::string> parse_rfc3339(std::string_view text) {
  auto parsed = parse(text);
  // Copies the message into a string that the caller owns.
  if (!parsed) return std::unexpected(std::string(parsed.error()));
  return *parsed;
}

}  // namespace orvex::records
