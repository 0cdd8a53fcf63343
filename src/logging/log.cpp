/*
 * Prints log lines to stderr, dropping levels past Info and holding one lock so that lines from
 * different threads do not mix.
 */
#include "logging/log.hpp"

#include <cstdio>
#include <mutex>

namespace orvex::log {

namespace {
std::mutex stderr_mutex;
}

bool enabled(Level level, std::string_view /*target*/) { return level <= Level::Info; }

void write(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level, target)) return;
  static constexpr const char* names[] = {"ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
  std::lock_guard lock(stderr_mutex);
  // The level's value indexes `names`, so both must keep the same order.
  fmt::print(stderr, "{} {}: {}\n", names[static_cast<int>(level)], target, message);
  std::fflush(stderr);
}

}  // namespace orvex::log
