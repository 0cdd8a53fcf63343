// What start-up registers on the application before it is built, in registration order.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/setup/run_event.hpp"
#include "shell/setup/shell_app.hpp"
#include "shell/window/window_handle.hpp"

namespace orvex::shell {

using SecondInstanceCallback =
    std::function<void(ShellApp& app, const std::vector<std::string>& args, const std::string& cwd)>;
using SetupStep = std::function<std::expected<void, std::string>(ShellApp& app)>;
// Answers true when the event's default action (a close) must not happen.
using WindowEventHandler = std::function<bool(WindowHandle& window, WindowEvent event)>;
using RunEventHandler = std::function<void(ShellApp& app, RunEvent event)>;

struct SingleInstanceRule {
  std::string identifier;
  SecondInstanceCallback on_second_instance;
};

struct AppBuilder {
  SingleInstanceRule single_instance;  // 1
  SharedStates states;                 // 2 AppState, 3 DiscordPresence, 4 LaunchGateState
  // 5 the key-value store, 6 the URL opener and 7 the command dispatcher join with the page bridge.
  SetupStep setup;                     // 8
  WindowEventHandler window_event;     // 9
};

}  // namespace orvex::shell
