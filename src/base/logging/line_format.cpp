/*
 * Builds the text of one event by appending to the caller's buffer, which neither function clears
 * first. format_line puts down the time through format_timestamp, then level, target and message.
 * With colour on, a reset follows each coloured part, so no colour is added to the message.
 */
#include "base/logging/line_format.hpp"

#include <ctime>
#include <iterator>

namespace orvex::log {

namespace {

constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kReset = "\x1b[0m";

std::string_view level_colour(Level level) {
  switch (level) {
    case Level::Error: return "\x1b[31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    case Level::Trace: return "\x1b[35m";
  }
  return "";
}

void append(fmt::memory_buffer& out, std::string_view text) { out.append(text.data(), text.data() + text.size()); }

}  // namespace

void format_timestamp(fmt::memory_buffer& out, std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto micros = floor<microseconds>(time).time_since_epoch().count();
  // Floor division so that times before 1970 keep a positive fraction.
  auto seconds = micros / 1'000'000;
  auto fraction = micros % 1'000'000;
  // Integer division truncates toward zero: -1 microsecond gives second 0 and fraction -1,
  // corrected here to second -1 and fraction 999999, which is written as
  // 1969-12-31T23:59:59.999999Z.
  if (fraction < 0) {
    fraction += 1'000'000;
    seconds -= 1;
  }
  const std::time_t whole = static_cast<std::time_t>(seconds);
  std::tm utc{};
  ::gmtime_r(&whole, &utc);
  fmt::format_to(std::back_inserter(out), "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", utc.tm_year + 1900,
                 utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
}

void format_line(fmt::memory_buffer& out, const Event& event, bool colour) {
  if (colour) append(out, kDim);
  format_timestamp(out, event.time);
  if (colour) append(out, kReset);
  append(out, " ");
  if (colour) append(out, level_colour(event.level));
  // Right-aligned in five columns, the length of the longest names, so that targets line up: INFO
  // becomes " INFO".
  fmt::format_to(std::back_inserter(out), "{:>5}", level_name(event.level));
  if (colour) append(out, kReset);
  append(out, " ");
  if (colour) append(out, kDim);
  append(out, event.target);
  append(out, ":");
  if (colour) append(out, kReset);
  append(out, " ");
  append(out, event.message);
  append(out, "\n");
}

}  // namespace orvex::log
