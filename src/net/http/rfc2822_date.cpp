/*
 * Reads a date-time from left to right through one cursor that moves forward over the text, each
 * step either taking a field or ending the parse with a fixed fault text. Nearly all range checks
 * wait until the whole text has matched, so a malformed text is reported as such even when a
 * number in it is also too large. The fields then become a day count since 1970, the weekday is
 * held against it, and the zone offset is subtracted to reach UTC. The header filter at the end is
 * separate and judges only bytes, not whether they form a date.
 */
#include "net/http/rfc2822_date.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "base/error/try.hpp"
#include "base/records/calendar.hpp"
#include "base/text/ascii.hpp"
#include "base/text/decimal.hpp"

namespace orvex::http {

namespace {

// Literals with static lifetime, so the views the cursor returns stay valid until the parser
// copies one into its std::string error.
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kShort = "premature end of input";
constexpr std::string_view kTrailing = "trailing input";
constexpr std::string_view kRange = "input is out of range";
constexpr std::string_view kImpossible = "no possible date and time matching input";

// The position in each table is the value: 0 for Monday, and month minus one. Whole names are
// compared, so "Sunday" does not match "sun".
constexpr std::array<std::string_view, 7> kDays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};

using text::is_ascii_letter;

// Holds a view, so the text must outlive it. Nothing rewinds: number() may already have passed
// some digits when it fails, which is harmless because the parser gives up at the first fault.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  // Needs !at_end(), since it indexes without a check.
  char peek() const { return text_[pos_]; }

  // One or more blanks; `required` makes their absence an error.
  std::expected<void, std::string_view> blanks(bool required) {
    const std::size_t start = pos_;
    while (!at_end() && text::is_ascii_blank(peek())) ++pos_;
    // At the end of the text the fault is a premature end, elsewhere a wrong character; word() and
    // number() make the same distinction.
    if (required && pos_ == start) return std::unexpected(at_end() ? kShort : kInvalid);
    return {};
  }

  std::expected<std::string_view, std::string_view> word() {
    const std::size_t start = pos_;
    while (!at_end() && is_ascii_letter(peek())) ++pos_;
    if (pos_ == start) return std::unexpected(at_end() ? kShort : kInvalid);
    return text_.substr(start, pos_ - start);
  }

  // `min`..`max` digits (at most 9), and no digit after them.
  std::expected<std::pair<std::uint64_t, std::size_t>, std::string_view> number(std::size_t min, std::size_t max) {
    std::string_view rest = text_.substr(pos_);
    const std::size_t available = rest.size();
    const auto value = text::read_decimal(rest);
    // A run too long for 64 bits is far longer than `max`.
    if (!value && value.error() == text::DecimalFault::overflow) return std::unexpected(kInvalid);
    // The digit count is how much the reader shortened `rest`. It is kept apart from the value
    // because leading zeros matter: "06" is 6 with a count of 2.
    const std::size_t count = available - rest.size();
    if (count > max) return std::unexpected(kInvalid);
    pos_ += count;
    // Tested after the move so that at_end() sees what follows the digits: for two required
    // digits, "8" is a premature end and "8:" an invalid character.
    if (count < min) return std::unexpected(at_end() ? kShort : kInvalid);
    return std::pair{value.value_or(0), count};
  }

  std::expected<void, std::string_view> expect(char c) {
    if (at_end()) return std::unexpected(kShort);
    if (peek() != c) return std::unexpected(kInvalid);
    ++pos_;
    return {};
  }

  bool accept(char c) {
    if (at_end() || peek() != c) return false;
    ++pos_;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The zone's offset east of UTC, in minutes.
std::expected<int, std::string_view> zone_offset(Cursor& in) {
  if (in.at_end()) return std::unexpected(kShort);
  if (in.peek() == '+' || in.peek() == '-') {
    const bool east = in.peek() == '+';
    in.accept(in.peek());
    // All four digits are read as one number and split by 100: "-0330" gives 330, so 3 hours and
    // 30 minutes, and the result is -210. The hours have no limit of their own here.
    const auto digits = ORVEX_TRY(in.number(4, 4));
    const auto hours = static_cast<int>(digits.first / 100);
    const auto minutes = static_cast<int>(digits.first % 100);
    if (minutes > 59) return std::unexpected(kRange);
    return (east ? 1 : -1) * (hours * 60 + minutes);
  }
  const auto name = ORVEX_TRY(in.word());
  struct Zone {
    std::string_view name;
    int offset;
  };
  // Names outside this table are refused, "UTC" among them.
  static constexpr std::array<Zone, 11> kZones = {{{"ut", 0}, {"gmt", 0}, {"z", 0},
                                                   {"edt", -4 * 60}, {"est", -5 * 60}, {"cdt", -5 * 60},
                                                   {"cst", -6 * 60}, {"mdt", -6 * 60}, {"mst", -7 * 60},
                                                   {"pdt", -7 * 60}, {"pst", -8 * 60}}};
  for (const Zone& zone : kZones)
    if (text::equals_ascii_ignore_case(name, zone.name)) return zone.offset;
  return std::unexpected(kInvalid);
}

}  // namespace

std::expected<std::chrono::system_clock::time_point, std::string> parse_rfc2822_date(std::string_view text) {
  const auto fail = [](std::string_view why) { return std::unexpected(std::string(why)); };
  Cursor in(text);
  if (auto r = in.blanks(false); !r) return fail(r.error());

  std::optional<unsigned> weekday;  // 0 = Monday
  // The first character decides: a letter means a day name, which must then be followed by a
  // comma, and anything else goes straight to the day number.
  if (!in.at_end() && is_ascii_letter(in.peek())) {
    auto name = in.word();
    if (!name) return fail(name.error());
    for (unsigned i = 0; i < kDays.size(); ++i)
      if (text::equals_ascii_ignore_case(*name, kDays[i])) weekday = i;
    if (!weekday) return fail(kInvalid);
    if (auto r = in.blanks(false); !r) return fail(r.error());
    if (auto r = in.expect(','); !r) return fail(r.error());
    if (auto r = in.blanks(false); !r) return fail(r.error());
  }

  auto day = in.number(1, 2);
  if (!day) return fail(day.error());
  if (auto r = in.blanks(true); !r) return fail(r.error());
  auto month_name = in.word();
  if (!month_name) return fail(month_name.error());
  unsigned month = 0;
  for (unsigned i = 0; i < kMonths.size(); ++i)
    if (text::equals_ascii_ignore_case(*month_name, kMonths[i])) month = i + 1;
  if (month == 0) return fail(kInvalid);
  if (auto r = in.blanks(true); !r) return fail(r.error());
  auto year_digits = in.number(2, 9);
  if (!year_digits) return fail(year_digits.error());
  auto year = static_cast<std::int64_t>(year_digits->first);
  // The count of digits decides, not the value: "49" is 2049, "50" is 1950, "103" is 2003, while
  // "0094" stays year 94.
  if (year_digits->second == 2) year += year < 50 ? 2000 : 1900;  // obsolete two-digit year
  if (year_digits->second == 3) year += 1900;                     // obsolete three-digit year
  if (auto r = in.blanks(true); !r) return fail(r.error());

  auto hour = in.number(2, 2);
  if (!hour) return fail(hour.error());
  if (auto r = in.expect(':'); !r) return fail(r.error());
  auto minute = in.number(2, 2);
  if (!minute) return fail(minute.error());
  std::uint64_t second = 0;
  // Seconds may be left out, as in "08:49 GMT", but a second colon commits the text to two digits.
  if (in.accept(':')) {
    auto s = in.number(2, 2);
    if (!s) return fail(s.error());
    second = s->first;
  }
  if (auto r = in.blanks(true); !r) return fail(r.error());
  auto offset = zone_offset(in);
  if (!offset) return fail(offset.error());
  if (auto r = in.blanks(false); !r) return fail(r.error());
  if (!in.at_end()) return fail(kTrailing);

  // A leap second reads as the last second of its minute.
  if (day->first < 1 || day->first > 31 || hour->first > 23 || minute->first > 59 || second > 60) return fail(kRange);
  if (second == 60) second = 59;
  // Day 31 passes the check above for every month, so whether the month has that day is settled
  // here.
  const auto days = records::days_from_civil({year, month, static_cast<unsigned>(day->first)});
  if (!days) return fail(kImpossible);
  // iso_encoding() counts Monday as 1 and Sunday as 7; less one, it matches the positions in
  // kDays.
  if (weekday && records::weekday_of_days(*days).iso_encoding() - 1 != *weekday) return fail(kImpossible);
  // 06 Nov 1994 is day 9075, so 08:49:37 GMT gives 9075 * 86400 + 31777 = 784111777. The same
  // clock time at +0100 happened an hour earlier, hence the subtraction.
  const std::int64_t seconds = *days * 86400 + static_cast<std::int64_t>(hour->first * 3600 + minute->first * 60 + second) -
                               static_cast<std::int64_t>(*offset) * 60;
  return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

std::optional<std::string_view> readable_date_header(const HttpHeaders& headers) {
  const auto date = headers.get("Date");
  if (!date) return std::nullopt;
  for (char c : *date) {
    // Made unsigned so that bytes from 128 up compare as such where char is signed. An empty value
    // passes the loop.
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return std::nullopt;
  }
  return date;
}

}  // namespace orvex::http
