/*
 * Builds the table of commands the page can call and routes calls through it. page_commands starts
 * from the application's table, puts the store's commands under a prefix and adds the window,
 * event, shell and app entries. Those entries share one PlatformContext and read its members when
 * they run, so it can be filled in after the table is built. route_page_call checks the
 * permission, then looks the command up, and answers with an error text when either step fails.
 */
#include "shell/bridge/page_calls.hpp"

#include "app/commands/dispatcher.hpp"
#include "app/permissions/acl_check.hpp"
#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"

namespace orvex::shell {

namespace {

using commands::Mode;

// The page names its window; it may only act on the window it runs in.
std::expected<std::shared_ptr<WindowHandle>, std::string> callers_window(const PlatformContext& platform,
                                                                         const commands::Call& call,
                                                                         std::string_view command) {
  // Without a label argument the caller's own window is meant. For a caller in "main", a given
  // "main" goes on to the lookup, while "other" is refused before platform.window is asked.
  std::string label(call.window_label);
  if (auto given = call.args.string_member("label")) label = *given;
  if (label != call.window_label) {
    return std::unexpected(std::string(command) + ": window " + label + " is not the caller's");
  }
  auto window = platform.window ? platform.window(label) : nullptr;
  if (!window) return std::unexpected(std::string(command) + ": window " + label + " not found");
  return window;
}

void add_window_commands(commands::CommandTable& table, const std::shared_ptr<const PlatformContext>& platform) {
  struct Operation {
    const char* name;
    void (WindowHandle::*act)();
  };
  // Closing window `main` hides it; the launcher stays in the tray.
  const Operation operations[] = {
      {"close", &WindowHandle::hide},
      {"minimize", &WindowHandle::minimize},
      {"toggle_maximize", &WindowHandle::toggle_maximize},
      {"internal_toggle_maximize", &WindowHandle::toggle_maximize},
      {"show", &WindowHandle::show},
      {"start_dragging", &WindowHandle::start_dragging},
  };
  for (const Operation& operation : operations) {
    const std::string name = "plugin:window|" + std::string(operation.name);
    // The entry outlives the local array, so it captures copies of the name and the member
    // pointer, and a share of the context.
    table.add(name, Mode::sync,
              [platform, name, act = operation.act](const commands::Call& call) -> std::expected<void, std::string> {
                // The shared pointer held here keeps the window alive while the operation runs.
                const auto window = ORVEX_TRY(callers_window(*platform, call, name));
                // The page shows the window once at start and again when its stores are ready.
                if (act == &WindowHandle::show) log::debug(log::kShellTarget, "page show");
                ((*window).*act)();
                return {};
              });
  }
}

// The page's subscriptions, while the bridge has them.
std::expected<EventListeners*, std::string> listeners_of(const PlatformContext& platform, std::string_view command) {
  // Read at each call because the pointer is set after the table is built. It is not owned, so it
  // must be null or valid whenever a call arrives.
  if (!platform.listeners) return std::unexpected(not_available_message(command));
  return platform.listeners;
}

void add_event_commands(commands::CommandTable& table, const std::shared_ptr<const PlatformContext>& platform) {
  table.add("plugin:event|listen", Mode::sync, {"event"},
            [platform](std::string event) -> std::expected<std::uint32_t, std::string> {
              const auto listeners = ORVEX_TRY(listeners_of(*platform, "plugin:event|listen"));
              // The page gives this id back as eventId to unlisten.
              return listeners->listen(std::move(event));
            });
  table.add("plugin:event|unlisten", Mode::sync, {"eventId"},
            [platform](std::uint32_t id) -> std::expected<void, std::string> {
              const auto listeners = ORVEX_TRY(listeners_of(*platform, "plugin:event|unlisten"));
              listeners->unlisten(id);
              return {};
            });
}

}  // namespace

void add_platform_commands(commands::CommandTable& table, std::shared_ptr<const PlatformContext> platform) {
  add_window_commands(table, platform);
  add_event_commands(table, platform);
  table.add("plugin:shell|open", Mode::sync, {"path"},
            [platform](const std::string& url) -> std::expected<void, std::string> {
              // Calling an empty std::function would throw, so an unset opener is answered as an
              // unavailable command.
              if (!platform->open_url) return std::unexpected(not_available_message("plugin:shell|open"));
              return platform->open_url(url);
            });
  table.add("plugin:app|version", Mode::sync, [platform] { return platform->version; });
}

commands::CommandTable page_commands(store::StoreCommands& store, std::shared_ptr<const PlatformContext> platform) {
  commands::CommandTable table = commands::application_commands();
  // Filled apart so that add_under can prefix the store's names alone.
  commands::CommandTable store_table;
  commands::add_store_commands(store_table, store);
  table.add_under("plugin:store|", store_table);
  add_platform_commands(table, std::move(platform));
  return table;
}

std::string not_available_message(std::string_view command) {
  return "command " + std::string(command) + " is not available in this launcher";
}

void route_page_call(const PageCallContext& context, commands::Invocation call) {
  // Has to precede the lookup: a refused call returns here, before a handler can run.
  if (auto allowed = permissions::check_command_allowed(call.window_label, call.command); !allowed) {
    log::warn(log::kShellTarget, "{}", allowed.error());
    call.respond(std::unexpected(allowed.error()));
    return;
  }
  // True means the call's answer is taken care of, and responding below as well would answer it
  // twice.
  if (commands::invoke_handler(context.commands, context.app, call)) return;
  // With neither in the table, "plugin:window|foo" gets the not-available text and "foo" the
  // unknown-command text.
  call.respond(std::unexpected(call.command.starts_with("plugin:") ? not_available_message(call.command)
                                                                   : commands::unknown_command_message(call.command)));
}

}  // namespace orvex::shell
