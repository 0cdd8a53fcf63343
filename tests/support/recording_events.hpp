// An event sink for tests: records every event the commands send, in order, from any thread,
// and can refuse a chosen one, as a closed window would.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/app_handle.hpp"
#include "base/json/value.hpp"

namespace orvex::testing {

class RecordingEvents {
 public:
  struct Event {
    std::string name;
    json::Value payload;
  };

  // The sink to put in an AppHandle; it shares this recorder's state and may outlive it.
  commands::EventSink sink() const;

  // The `nth` (from 1) emission of `event` from now on answers `error` and is not recorded.
  void fail(std::string event, std::size_t nth, std::string error);

  std::vector<Event> events() const;
  std::vector<Event> named(const std::string& event) const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::vector<Event> events;
    std::optional<std::string> failing_event;
    std::size_t failing_left = 0;
    std::string failing_error;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace orvex::testing
