// Where the page's calls go: the permission check first, then one table of commands — the
// application's, the store's ("plugin:store|<name>") and the platform commands of the framework
// that this host provides ("plugin:window|…", "plugin:event|…", "plugin:shell|open",
// "plugin:app|version").
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/commands/command_table.hpp"
#include "app/commands/invocation.hpp"
#include "app/store/store_commands.hpp"
#include "shell/bridge/event_listeners.hpp"
#include "shell/window/window_handle.hpp"

namespace orvex::shell {

// The shell's objects the platform commands act on, looked at by their entries at each call.
struct PlatformContext {
  std::function<std::shared_ptr<WindowHandle>(std::string_view label)> window;
  EventListeners* listeners = nullptr;  // set once the page's bridge exists
  std::string version;
  // Opens an outside URL in the system browser once the open-URL rule allowed it.
  std::function<std::expected<void, std::string>(std::string_view url)> open_url;
};

// The platform commands this host provides, over `platform`.
void add_platform_commands(commands::CommandTable& table, std::shared_ptr<const PlatformContext> platform);

// Every command of the page: the application's, the store's over `store`, the platform's over
// `platform`.
commands::CommandTable page_commands(store::StoreCommands& store, std::shared_ptr<const PlatformContext> platform);

struct PageCallContext {
  std::shared_ptr<const commands::AppHandle> app;
  commands::CommandTable commands;
  // What the platform entries of `commands` act on.
  std::shared_ptr<PlatformContext> platform = std::make_shared<PlatformContext>();
};

// Answers `call` exactly once through its responder. A granted name the table does not have is
// answered with not_available_message for a platform command, unknown_command_message otherwise.
void route_page_call(const PageCallContext& context, commands::Invocation call);

// The answer to a granted platform command that this host does not provide.
std::string not_available_message(std::string_view command);

}  // namespace orvex::shell
