#include "shell/bridge/page_calls.hpp"

#include "app/commands/dispatcher.hpp"
#include "base/logging/log.hpp"
#include "app/permissions/acl_check.hpp"
#include "base/records/command_arg.hpp"
#include "shell/gtk/log_target.hpp"

namespace orvex::shell {

namespace {

using commands::Answer;

Answer window_command(const PageCallContext& context, std::string_view window_label, std::string_view name,
                      const json::Value& args) {
  const std::string full = "plugin:window|" + std::string(name);
  // The page names its window; it may only act on the window it runs in.
  std::string label(window_label);
  if (const json::Value* given = args.find("label"); given && given->if_string()) label = *given->if_string();
  if (label != window_label) return std::unexpected(full + ": window " + label + " is not the caller's");
  auto window = context.window ? context.window(label) : nullptr;
  if (!window) return std::unexpected(full + ": window " + label + " not found");

  if (name == "close") {
    // Closing window `main` hides it; the launcher stays in the tray.
    window->hide();
  } else if (name == "minimize") {
    window->minimize();
  } else if (name == "toggle_maximize" || name == "internal_toggle_maximize") {
    window->toggle_maximize();
  } else if (name == "show") {
    window->show();
  } else if (name == "start_dragging") {
    window->start_dragging();
  } else {
    return std::unexpected(not_available_message(full));
  }
  return nullptr;
}

Answer event_command(const PageCallContext& context, std::string_view name, const json::Value& args) {
  const std::string full = "plugin:event|" + std::string(name);
  if (!context.listeners) return std::unexpected(not_available_message(full));
  if (name == "listen") {
    auto event = records::read_arg<std::string>(full, "event", args);
    if (!event) return std::unexpected(event.error());
    return context.listeners->listen(std::move(*event));
  }
  if (name == "unlisten") {
    auto id = records::read_arg<std::uint32_t>(full, "eventId", args);
    if (!id) return std::unexpected(id.error());
    context.listeners->unlisten(*id);
    return nullptr;
  }
  return std::unexpected(not_available_message(full));
}

Answer shell_command(const PageCallContext& context, std::string_view name, const json::Value& args) {
  const std::string full = "plugin:shell|" + std::string(name);
  if (name != "open" || !context.open_url) return std::unexpected(not_available_message(full));
  auto url = records::read_arg<std::string>(full, "path", args);
  if (!url) return std::unexpected(url.error());
  if (auto opened = context.open_url(*url); !opened) return std::unexpected(opened.error());
  return nullptr;
}

Answer platform_command(const PageCallContext& context, std::string_view window_label, std::string_view command,
                        const json::Value& args) {
  const std::string_view rest = command.substr(std::string_view("plugin:").size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return std::unexpected(not_available_message(command));
  const std::string_view plugin = rest.substr(0, bar);
  const std::string_view name = rest.substr(bar + 1);

  if (plugin == "window") return window_command(context, window_label, name, args);
  if (plugin == "event") return event_command(context, name, args);
  if (plugin == "shell") return shell_command(context, name, args);
  if (plugin == "store" && context.store) return context.store->call(name, args);
  if (plugin == "app" && name == "version") return context.version;
  return std::unexpected(not_available_message(command));
}

}  // namespace

std::string not_available_message(std::string_view command) {
  return "command " + std::string(command) + " is not available in this launcher";
}

void route_page_call(const PageCallContext& context, commands::Invocation call) {
  if (auto allowed = permissions::check_command_allowed(call.window_label, call.command); !allowed) {
    log::warn(kShellLogTarget, "{}", allowed.error());
    call.respond(std::unexpected(allowed.error()));
    return;
  }
  if (call.command.starts_with("plugin:")) {
    Answer answer = platform_command(context, call.window_label, call.command, call.args);
    call.respond(std::move(answer));
    return;
  }
  if (!context.commands || !commands::invoke_handler(*context.commands, context.app, call)) {
    call.respond(std::unexpected(commands::unknown_command_message(call.command)));
  }
}

}  // namespace orvex::shell
