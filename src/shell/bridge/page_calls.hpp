// Where a call from the page goes: the permission check first, then the platform commands of the
// framework ("plugin:<plugin>|<command>") or the application's command dispatcher.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/commands/command_table.hpp"
#include "app/commands/invocation.hpp"
#include "shell/bridge/event_listeners.hpp"
#include "shell/window/window_handle.hpp"
#include "app/store/store_commands.hpp"

namespace orvex::shell {

struct PageCallContext {
  std::shared_ptr<const commands::AppHandle> app;
  const commands::CommandTable* commands = nullptr;
  std::function<std::shared_ptr<WindowHandle>(std::string_view label)> window;
  store::StoreCommands* store = nullptr;
  EventListeners* listeners = nullptr;
  std::string version;
  // Opens an outside URL in the system browser once the open-URL rule allowed it.
  std::function<std::expected<void, std::string>(std::string_view url)> open_url;
};

// Answers `call` exactly once through its responder.
void route_page_call(const PageCallContext& context, commands::Invocation call);

// The answer to a granted platform command that this host does not provide.
std::string not_available_message(std::string_view command);

}  // namespace orvex::shell
