// The text of one log line: "<RFC 3339 UTC time> <LEVEL> <target>: <message>\n", with optional
// colour escapes around the time, level and target.
#pragma once

#include <fmt/format.h>

#include <chrono>

#include "base/logging/sink.hpp"

namespace orvex::log {

// "2024-05-01T12:34:56.123456Z": UTC, microseconds.
void format_timestamp(fmt::memory_buffer& out, std::chrono::system_clock::time_point time);

// Appends the whole line, line end included.
void format_line(fmt::memory_buffer& out, const Event& event, bool colour);

}  // namespace orvex::log
