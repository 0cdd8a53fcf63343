// Which host events the page listens to: an event is sent to the page only while it is listened to.
//
// Loop-only: the page subscribes through its calls and events are delivered on the loop's thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace orvex::shell {

class EventListeners {
 public:
  // A new listener id for `event`.
  std::uint32_t listen(std::string event);
  // Forgets the listener `id`; unknown ids are ignored.
  void unlisten(std::uint32_t id);
  bool listened(std::string_view event) const;
  // A new page load starts with no listener.
  void clear();

 private:
  std::map<std::uint32_t, std::string> event_of_id_;
  std::map<std::string, std::uint32_t, std::less<>> count_of_event_;
  std::uint32_t next_id_ = 1;
};

}  // namespace orvex::shell
