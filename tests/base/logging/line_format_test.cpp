/*
 * Checks how one log event becomes a line of text and how logger settings come from environment
 * variables. The line tests format events with a fixed time into a memory buffer and compare the
 * whole text, newline and escape codes included. The settings tests hand settings_from_env a
 * made-up environment, so the variables of the running process play no part.
 */
#include "base/logging/line_format.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "base/logging/logger.hpp"
#include "base/platform/env.hpp"

namespace orvex::log {
namespace {

using namespace std::chrono;

std::string formatted(const Event& event, bool colour) {
  fmt::memory_buffer out;
  format_line(out, event, colour);
  return fmt::to_string(out);
}

// 2024-02-29T23:59:58.123456Z plus 789 ns that the line does not show.
const auto kTime = system_clock::time_point(sys_days(2024y / 2 / 29).time_since_epoch() + hours(23) + minutes(59) +
                                            seconds(58) + microseconds(123456) + nanoseconds(789));

TEST(LineFormat, PlainLineHasTimeLevelTargetMessageInOrder) {
  // The message is finished text, not a format string, so its braces must come out unchanged.
  const Event event{kTime, Level::Warn, "orvex_ulmar_launcher_lib::commands", "disk {full}"};
  EXPECT_EQ(formatted(event, false),
            "2024-02-29T23:59:58.123456Z  WARN orvex_ulmar_launcher_lib::commands: disk {full}\n");
}

TEST(LineFormat, ColourWrapsTimeLevelAndTargetButNotTheMessage) {
  const Event event{kTime, Level::Error, "t", "boom"};
  // WARN is padded to the five letters of ERROR, so no extra space appears here. The colon belongs
  // to the dimmed target.
  EXPECT_EQ(formatted(event, true),
            "\x1b[2m2024-02-29T23:59:58.123456Z\x1b[0m \x1b[31mERROR\x1b[0m \x1b[2mt:\x1b[0m boom\n");
}

TEST(LineFormat, TimesBeforeTheEpochKeepAPositiveFraction) {
  fmt::memory_buffer out;
  // Seconds must round down: -1 µs is second -1 plus 999999 µs. Rounding towards zero would leave
  // a negative fraction.
  format_timestamp(out, system_clock::time_point(microseconds(-1)));
  EXPECT_EQ(fmt::to_string(out), "1969-12-31T23:59:59.999999Z");
}

struct ColourCase {
  std::map<std::string, std::string, std::less<>> env;
  bool colour;
};

TEST(LoggerSettings, ColourUnlessNoColorIsSetNonEmpty) {
  // Any non-empty value switches colour off, even "0".
  const std::vector<ColourCase> cases = {
      {{}, true},
      {{{"NO_COLOR", ""}}, true},
      {{{"NO_COLOR", "1"}}, false},
      {{{"NO_COLOR", "0"}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings_from_env(platform::fixed_env(c.env)).colour, c.colour)
        << "NO_COLOR=" << (c.env.contains("NO_COLOR") ? c.env.at("NO_COLOR") : "<unset>");
  }
}

TEST(LoggerSettings, FilterComesFromOrvexLog) {
  // The bare level covers b, while a=trace also covers a::x below it.
  const auto settings = settings_from_env(platform::fixed_env({{"ORVEX_LOG", "warn,a=trace"}}));
  EXPECT_FALSE(settings.filter.enabled(Level::Info, "b"));
  EXPECT_TRUE(settings.filter.enabled(Level::Trace, "a::x"));
  EXPECT_TRUE(settings_from_env(platform::fixed_env({})).filter.enabled(Level::Info, "b"));
  EXPECT_FALSE(settings_from_env(platform::fixed_env({})).filter.enabled(Level::Debug, "b"));
}

}  // namespace
}  // namespace orvex::log
