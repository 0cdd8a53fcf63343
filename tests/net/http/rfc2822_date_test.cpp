// The HTTP Date reader: the RFC 2822 grammar, and which headers a clock check reads at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/http/rfc2822_date.hpp"

namespace {

using namespace orvex;
using namespace orvex::http;

std::chrono::system_clock::time_point at(std::int64_t seconds) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

TEST(Rfc2822Date, StrictReading) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> want;  // seconds since the epoch
    std::string error;
  };
  const std::vector<Case> cases = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777, ""},
      {"sun, 6 nov 1994 08:49:37 gmt", 784111777, ""},
      {"06 Nov 1994 08:49:37 +0000", 784111777, ""},
      {"Sun, 06 Nov 1994 09:49:37 +0100", 784111777, ""},
      {"Sun, 06 Nov 1994 03:49:37 EST", 784111777, ""},
      {"Sun, 06 Nov 1994 08:49 UT", 784111740, ""},
      {"Sun,  06\tNov 1994 08:49:37 GMT  ", 784111777, ""},
      {"Sun, 06 Nov 94 08:49:37 GMT", 784111777, ""},
      {"Sat, 31 Dec 2016 23:59:60 +0000", 1483228799, ""},
      {"2024-01-01T00:00:00Z", std::nullopt, "input contains invalid characters"},
      {"", std::nullopt, "premature end of input"},
      {"Sun, 06 Nov 1994 08:49:37", std::nullopt, "premature end of input"},
      {"Sun, 06 Nov 1994 08:49:37 GMT x", std::nullopt, "trailing input"},
      {"Sunday, 06 Nov 1994 08:49:37 GMT", std::nullopt, "input contains invalid characters"},
      {"Sun, 06 Nov 1994 8:49:37 GMT", std::nullopt, "input contains invalid characters"},
      {"Sun, 06 Nov 1994 08:49:37 CET", std::nullopt, "input contains invalid characters"},
      {"Mon, 06 Nov 1994 08:49:37 GMT", std::nullopt, "no possible date and time matching input"},
      {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt, "no possible date and time matching input"},
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt, "input is out of range"},
      {"Sun, 06 Nov 1994 08:49:37 +0060", std::nullopt, "input is out of range"},
      {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt, "input contains invalid characters"},
      // Both sides of 1970, leap years by the 400 rule, and the weekday of each.
      {"Thu, 01 Jan 1970 00:00:00 +0000", 0, ""},
      {"Wed, 31 Dec 1969 23:59:59 GMT", -1, ""},
      {"Tue, 29 Feb 2000 00:00:00 GMT", 951782400, ""},
      {"Mon, 01 Mar 2100 00:00:00 GMT", 4107542400, ""},
      {"Mon, 29 Feb 2100 00:00:00 GMT", std::nullopt, "no possible date and time matching input"},
      {"Thu, 29 Feb 2024 00:00:00 GMT", 1709164800, ""},
      {"Fri, 29 Feb 2024 00:00:00 GMT", std::nullopt, "no possible date and time matching input"},
      {"Sun, 06 Nov 094 08:49:37 GMT", 784111777, ""},
      // Digit counts: too few at the end, too few or too many before something else.
      {"Sun, 06 Nov 19", std::nullopt, "premature end of input"},
      {"Sun, 06 Nov 1994 0", std::nullopt, "premature end of input"},
      {"Sun, 06 Nov 1 08:49:37 GMT", std::nullopt, "input contains invalid characters"},
      {"Sun, 006 Nov 1994 08:49:37 GMT", std::nullopt, "input contains invalid characters"},
      {"Sun, 06 Nov 1994 08:49:37 +00000", std::nullopt, "input contains invalid characters"},
      {"Sun, 06 Nov 1994123456 08:49:37 GMT", std::nullopt, "input contains invalid characters"},
      {"Sun, 18446744073709551616 Nov 1994 08:49:37 GMT", std::nullopt, "input contains invalid characters"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_rfc2822_date(c.text);
    if (c.want) {
      ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
      EXPECT_EQ(*parsed, at(*c.want)) << c.text;
    } else {
      ASSERT_FALSE(parsed) << c.text;
      EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
  }
}

TEST(ReadableDateHeader, SkipsWhatIsNotVisibleAscii) {
  EXPECT_EQ(readable_date_header({}), std::nullopt);
  EXPECT_EQ(readable_date_header({{"date", "Sun,\t06 Nov 1994 08:49:37 GMT"}}),
            std::optional<std::string_view>("Sun,\t06 Nov 1994 08:49:37 GMT"));
  EXPECT_EQ(readable_date_header({{"Date", "Sun, 06 Nov 1994 08:49:37 GMT\xc3\xa9"}}), std::nullopt);
  EXPECT_EQ(readable_date_header({{"Date", "Sun, 06 Nov 1994\x7f"}}), std::nullopt);
  EXPECT_EQ(readable_date_header({{"Date", "Sun, 06 Nov 1994\n"}}), std::nullopt);
  // The first Date header is the one read.
  EXPECT_EQ(readable_date_header({{"Date", "first"}, {"Date", "second"}}), std::optional<std::string_view>("first"));
  // Unreadable as a date is still text: the check then refuses it.
  EXPECT_EQ(readable_date_header({{"Date", "2024-01-01T00:00:00Z"}}),
            std::optional<std::string_view>("2024-01-01T00:00:00Z"));
}

}  // namespace
