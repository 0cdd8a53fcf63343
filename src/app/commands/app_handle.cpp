/*
 * Resolves the handle's optional hooks: a missing folder hook falls back to the platform's folder,
 * while a missing event sink becomes an error naming the event.
 */
#include "app/commands/app_handle.hpp"

#include "base/platform/dirs.hpp"

namespace orvex::commands {

platform::DataDir AppHandle::data_dir() const {
  if (app_data_dir) return app_data_dir();
  return platform::app_data_dir();
}

std::expected<void, std::string> AppHandle::emit(std::string_view event, const json::Value& payload) const {
  if (!event_sink) return std::unexpected("no window to send event " + std::string(event) + " to");
  return event_sink(event, payload);
}

}  // namespace orvex::commands
