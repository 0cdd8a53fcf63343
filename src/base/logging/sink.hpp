// Where events go once they pass the filter, and the hooks tests use to catch them.
#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "base/logging/filter.hpp"
#include "base/logging/log.hpp"

namespace orvex::log {

// One event; the views live only for the call to Sink::write.
struct Event {
  std::chrono::system_clock::time_point time;
  Level level;
  std::string_view target;
  std::string_view message;
};

// Receives every event that passes the filter, from any thread at once.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const Event& event) = 0;
};

// Replace the sink or filter in use, whether or not a logger is installed; each answers the one it
// replaced so that the caller can put it back.
std::shared_ptr<Sink> set_sink_for_testing(std::shared_ptr<Sink> sink);
Filter set_filter_for_testing(Filter filter);

}  // namespace orvex::log
