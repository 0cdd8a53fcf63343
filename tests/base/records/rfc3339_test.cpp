// RFC 3339 texts of UTC instants: the two written forms, the fraction digits, and what the reader
// takes and refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/records/rfc3339.hpp"

namespace {

using namespace orvex::records;

// Checks the conversion between UTC instants and RFC 3339 text in both directions. One table of
// instants is used twice: its texts are compared with literals, then fed to the parser, which must
// return the instant it started from. Two further tables cover texts the writer does not produce,
// namely other offsets and looser spellings, and texts that must be refused with a given message.
// The rows share this instant as their base, so a shifted result can be read off as a difference
// in seconds.
constexpr std::int64_t mar1_0800 = 1740816000;  // 2025-03-01T08:00:00Z

struct FormatCase {
  UtcTime t;
  Rfc3339Form form;
  const char* expected;
};

// The fraction is written with 0, 3, 6 or 9 digits, the fewest that lose nothing: 500'000'000 ns
// gives .500, 123'456'000 gives .123456 and 123'456'700 needs all nine. An instant is whole
// seconds plus a fraction that counts forward, so {-1, 999'000'000} is one millisecond before
// 1970. Years outside 0000 to 9999 carry a sign, as in +10000 and -0001.
const std::vector<FormatCase> format_cases = {
    {{mar1_0800, 0}, Rfc3339Form::offset, "2025-03-01T08:00:00+00:00"},
    {{mar1_0800, 0}, Rfc3339Form::z, "2025-03-01T08:00:00Z"},
    {{mar1_0800, 500'000'000}, Rfc3339Form::offset, "2025-03-01T08:00:00.500+00:00"},
    {{mar1_0800, 1'000'000}, Rfc3339Form::z, "2025-03-01T08:00:00.001Z"},
    {{mar1_0800, 123'456'000}, Rfc3339Form::z, "2025-03-01T08:00:00.123456Z"},
    {{mar1_0800, 1'000}, Rfc3339Form::offset, "2025-03-01T08:00:00.000001+00:00"},
    {{mar1_0800, 123'456'700}, Rfc3339Form::z, "2025-03-01T08:00:00.123456700Z"},
    {{mar1_0800, 1}, Rfc3339Form::z, "2025-03-01T08:00:00.000000001Z"},
    {{0, 0}, Rfc3339Form::z, "1970-01-01T00:00:00Z"},
    {{-1, 999'000'000}, Rfc3339Form::z, "1969-12-31T23:59:59.999Z"},
    {{1709251199, 0}, Rfc3339Form::z, "2024-02-29T23:59:59Z"},
    {{253402300799, 0}, Rfc3339Form::offset, "9999-12-31T23:59:59+00:00"},
    {{-62167219200, 0}, Rfc3339Form::z, "0000-01-01T00:00:00Z"},
    {{253402300800, 0}, Rfc3339Form::offset, "+10000-01-01T00:00:00+00:00"},
    {{-62198755200, 0}, Rfc3339Form::z, "-0001-01-01T00:00:00Z"},
};

TEST(Rfc3339, WrittenForms) {
  for (const auto& c : format_cases) {
    EXPECT_EQ(format_rfc3339(c.t, c.form), c.expected) << c.t.seconds << "." << c.t.nanoseconds;
    std::string out = "at ";
    // The appending form must leave the text already in the string alone and add exactly what
    // format_rfc3339 returns.
    append_rfc3339(out, c.t, c.form);
    EXPECT_EQ(out, std::string("at ") + c.expected);
  }
}

TEST(Rfc3339, EveryWrittenTextReadsBackToTheSameInstant) {
  for (const auto& c : format_cases) {
    // The bounds are the first second of year 0000 and the last of year 9999; the two rows with
    // signed years fall outside them.
    if (c.t.seconds < -62167219200 || c.t.seconds > 253402300799) continue;  // four-digit years only
    auto back = parse_rfc3339(format_rfc3339(c.t, c.form));
    ASSERT_TRUE(back) << c.expected << ": " << back.error();
    EXPECT_EQ(*back, c.t) << c.expected;
  }
}

TEST(Rfc3339, FromTheSystemClock) {
  using namespace std::chrono;
  // A quarter second on top of whole seconds must end up entirely in the nanoseconds field.
  const auto t = system_clock::time_point(seconds(mar1_0800) + nanoseconds(250'000'000));
  EXPECT_EQ(UtcTime::from(t), (UtcTime{mar1_0800, 250'000'000}));
  // Before 1970 the seconds round down and the fraction stays positive.
  EXPECT_EQ(UtcTime::from(system_clock::time_point(-milliseconds(1))), (UtcTime{-1, 999'000'000}));
}

struct ParseCase {
  const char* text;
  UtcTime expected;
};

// UTC is the local time minus the offset: 08:00:00.5 at -01:30 is 09:30:00.5 UTC, hence the added
// 5400 seconds. A tenth fraction digit is accepted without changing the nanoseconds. In the last
// row the offset moves 00:30 back to 23:30 of the day before, so the result lies 1800 seconds
// before year 0000 although the text has a four-digit year.
const std::vector<ParseCase> parse_cases = {
    {"2025-03-01T10:00:00+02:00", {mar1_0800, 0}},
    {"2025-03-01T08:00:00.5-01:30", {mar1_0800 + 5400, 500'000'000}},
    {"2025-03-01T00:30:00-07:30", {mar1_0800, 0}},
    {"2025-03-01t08:00:00z", {mar1_0800, 0}},
    {"2025-03-01 08:00:00Z", {mar1_0800, 0}},
    {"2025-03-01T08:00:00-00:00", {mar1_0800, 0}},
    {"2025-03-01T08:00:00.1234567891Z", {mar1_0800, 123'456'789}},
    {"2025-03-01T08:00:00.000+00:00", {mar1_0800, 0}},
    {"2024-02-29T23:59:59Z", {1709251199, 0}},
    {"0000-01-01T00:30:00+01:00", {-62167219200 - 1800, 0}},
};

TEST(Rfc3339, ReadsAnyOffsetIntoUtc) {
  for (const auto& c : parse_cases) {
    auto t = parse_rfc3339(c.text);
    ASSERT_TRUE(t) << c.text << ": " << t.error();
    EXPECT_EQ(*t, c.expected) << c.text;
  }
}

struct RefusalCase {
  const char* text;
  const char* message;
};

// The message tells how the text failed: it stopped too early, went on after a complete time, had
// a wrong character, or had well-formed fields with impossible values. So "+02" is premature, as
// the offset's minutes are required, while "+0200" has an invalid character where the colon
// belongs. Day 29 is refused for February 2025, which is no leap year, and so is second 60.
const std::vector<RefusalCase> refusal_cases = {
    {"", "premature end of input"},
    {"2025-03-01T08:00:00", "premature end of input"},
    {"2025-03-01T08:00:00+02", "premature end of input"},
    {"2025-03-01", "premature end of input"},
    {"2025-03-01T08:00:00Zx", "trailing input"},
    {"2025-03-01T08:00:00+02:00 ", "trailing input"},
    {"2025-3-01T08:00:00Z", "input contains invalid characters"},
    {"2025-03-01X08:00:00Z", "input contains invalid characters"},
    {"2025-03-01T08:00:00.Z", "input contains invalid characters"},
    {"2025-03-01T08:00:00+0200", "input contains invalid characters"},
    {"2025-03-01T08:00:00 Z", "input contains invalid characters"},
    {"1740816000", "input contains invalid characters"},
    {"2025-02-29T00:00:00Z", "input is out of range"},
    {"2025-13-01T00:00:00Z", "input is out of range"},
    {"2025-00-01T00:00:00Z", "input is out of range"},
    {"2025-04-31T00:00:00Z", "input is out of range"},
    {"2025-03-01T24:00:00Z", "input is out of range"},
    {"2025-03-01T08:60:00Z", "input is out of range"},
    {"2025-03-01T08:00:60Z", "input is out of range"},
    {"2025-03-01T08:00:00+24:00", "input is out of range"},
};

TEST(Rfc3339, RefusesWhatIsNoSuchDate) {
  for (const auto& c : refusal_cases) {
    auto t = parse_rfc3339(c.text);
    // Fatal, because error() may be asked only of a failed result.
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error(), c.message) << c.text;
  }
}

}  // namespace
