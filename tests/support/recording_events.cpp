/*
 * Recording, arming a failure and reading all lock the one mutex in the shared state, so a test
 * can look at events while commands still send them from other threads. Readers get copies and
 * hold no reference into the guarded vector.
 */
#include "recording_events.hpp"

namespace orvex::testing {

commands::EventSink RecordingEvents::sink() const {
  return [state = state_](std::string_view event, const json::Value& payload) -> std::expected<void, std::string> {
    std::lock_guard lock(state->mutex);
    // The countdown moves only when the name matches. fail("x", 2, e) lets the first "x" through
    // with 1 left and refuses the second; the reset then disarms it.
    if (state->failing_event && *state->failing_event == event && --state->failing_left == 0) {
      state->failing_event.reset();
      return std::unexpected(state->failing_error);
    }
    state->events.push_back({std::string(event), payload});
    return {};
  };
}

void RecordingEvents::fail(std::string event, std::size_t nth, std::string error) {
  std::lock_guard lock(state_->mutex);
  state_->failing_event = std::move(event);
  state_->failing_left = nth;
  state_->failing_error = std::move(error);
}

std::vector<RecordingEvents::Event> RecordingEvents::events() const {
  std::lock_guard lock(state_->mutex);
  return state_->events;
}

std::vector<RecordingEvents::Event> RecordingEvents::named(const std::string& event) const {
  std::lock_guard lock(state_->mutex);
  std::vector<Event> found;
  for (const Event& e : state_->events)
    if (e.name == event) found.push_back(e);
  return found;
}

}  // namespace orvex::testing
