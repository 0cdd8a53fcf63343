#include "base/records/rfc3339.hpp"

#include <fmt/format.h>

#include "base/error/try.hpp"

namespace orvex::records {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil algorithms),
// in 64 bits so that no instant of UtcTime overflows.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kTrailing = "trailing input";

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  int peek() const { return at_end() ? -1 : static_cast<unsigned char>(text_[pos_]); }
  void skip() { ++pos_; }

  // Exactly `count` decimal digits.
  std::expected<unsigned, std::string_view> digits(int count) {
    unsigned v = 0;
    for (int i = 0; i < count; ++i) {
      const int c = peek();
      if (c < 0) return std::unexpected(kTooShort);
      if (c < '0' || c > '9') return std::unexpected(kInvalid);
      v = v * 10 + static_cast<unsigned>(c - '0');
      skip();
    }
    return v;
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
  std::size_t pos_ = 0;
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
    int count = 0;
    while (in.peek() >= '0' && in.peek() <= '9') {
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(in.peek() - '0');
      ++count;
      in.skip();
    }
    if (count == 0) return std::unexpected(in.at_end() ? kTooShort : kInvalid);
    for (; count < 9; ++count) nanos *= 10;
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
    if (oh > 23 || om > 59) return std::unexpected(kOutOfRange);
    offset_seconds = (zone == '+' ? 1 : -1) * static_cast<std::int64_t>(oh * 3600 + om * 60);
  } else {
    return std::unexpected(kInvalid);
  }
  if (!in.at_end()) return std::unexpected(kTrailing);

  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::unexpected(kOutOfRange);
  }
  const std::int64_t local =
      days_from_civil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return UtcTime{local - offset_seconds, nanos};
}

}  // namespace

UtcTime UtcTime::from(std::chrono::system_clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  const std::int64_t s = floor_div(ns, 1'000'000'000);
  return {s, static_cast<std::uint32_t>(ns - s * 1'000'000'000)};
}

void append_rfc3339(std::string& out, const UtcTime& t, Rfc3339Form form) {
  const std::int64_t days = floor_div(t.seconds, kSecondsPerDay);
  const std::int64_t in_day = t.seconds - days * kSecondsPerDay;
  const Civil date = civil_from_days(days);
  auto it = std::back_inserter(out);
  if (date.year >= 0 && date.year <= 9999) {
    fmt::format_to(it, "{:04}", date.year);
  } else {
    fmt::format_to(it, "{:+05}", date.year);
  }
  fmt::format_to(it, "-{:02}-{:02}T{:02}:{:02}:{:02}", date.month, date.day, in_day / 3600, in_day / 60 % 60,
                 in_day % 60);
  const std::uint32_t ns = t.nanoseconds;
  if (ns == 0) {
    // no fraction
  } else if (ns % 1'000'000 == 0) {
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
  if (!parsed) return std::unexpected(std::string(parsed.error()));
  return *parsed;
}

}  // namespace orvex::records
