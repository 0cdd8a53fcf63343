/*
 * Keeps an id-to-event map and a count per event in step, so listened is a single lookup that
 * tests only whether a count exists.
 */
#include "shell/bridge/event_listeners.hpp"

#include "shell/gtk/main_loop.hpp"

namespace orvex::shell {

std::uint32_t EventListeners::listen(std::string event) {
  assert_on_main_loop();
  const std::uint32_t id = next_id_++;
  ++count_of_event_[event];
  event_of_id_.emplace(id, std::move(event));
  return id;
}

void EventListeners::unlisten(std::uint32_t id) {
  assert_on_main_loop();
  auto at = event_of_id_.find(id);
  if (at == event_of_id_.end()) return;
  auto count = count_of_event_.find(at->second);
  if (count != count_of_event_.end() && --count->second == 0) count_of_event_.erase(count);
  event_of_id_.erase(at);
}

bool EventListeners::listened(std::string_view event) const {
  assert_on_main_loop();
  return count_of_event_.contains(event);
}

void EventListeners::clear() {
  assert_on_main_loop();
  // next_id_ runs on, so an id left over from the previous page does not match a new listener.
  event_of_id_.clear();
  count_of_event_.clear();
}

}  // namespace orvex::shell
