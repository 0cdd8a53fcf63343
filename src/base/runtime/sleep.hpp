// Pauses for tasks: a plain sleep, and one that a stop request cuts short.
#pragma once

#include <chrono>
#include <stop_token>

namespace orvex::runtime {

void sleep_for(std::chrono::steady_clock::duration duration);

// Sleeps for `duration` unless `stop` is requested first. True when the full time passed, false when
// stopped (also when stop was already requested on entry).
bool sleep_for(std::chrono::steady_clock::duration duration, std::stop_token stop);

}  // namespace orvex::runtime
