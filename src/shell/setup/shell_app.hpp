// The running application as its handlers see it: context, shared states, windows, tray, exit.
//
// It holds no GTK object itself, so the handlers can be exercised with fake windows and trays.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/discord_presence/discord_presence.hpp"
#include "app/startup/app_state.hpp"
#include "game/launch/launch_gate.hpp"
#include "shell/setup/app_context.hpp"
#include "shell/tray/tray.hpp"
#include "shell/window/window_handle.hpp"

namespace orvex::shell {

// The states registered on the application, in registration order.
struct SharedStates {
  std::shared_ptr<startup::AppState> app_state = std::make_shared<startup::AppState>();
  std::shared_ptr<discord_presence::DiscordPresence> discord_presence;
  // The presence's "clear now" (mark the activity cleared, close the connection without waiting);
  // empty while no presence is registered.
  std::function<void()> clear_presence_now;
  std::shared_ptr<launch::LaunchGateState> launch_gate = std::make_shared<launch::LaunchGateState>();
};

class ShellApp {
 public:
  ShellApp(const ApplicationContext& context, SharedStates states)
      : context_(context), states_(std::move(states)) {}

  const ApplicationContext& context() const { return context_; }
  SharedStates& states() { return states_; }

  // The window registry and the tray are the loop's; a window handle itself may be used anywhere.
  void add_window(std::shared_ptr<WindowHandle> window);
  std::shared_ptr<WindowHandle> window(std::string_view label) const;

  void set_tray_backend(std::unique_ptr<TrayBackend> backend) { tray_backend_ = std::move(backend); }
  TrayBackend* tray_backend() const { return tray_backend_.get(); }
  void set_tray(std::unique_ptr<Tray> tray);
  Tray* tray() const { return tray_.get(); }

  // What delivers an exit request to the event loop.
  void set_exit_handler(std::function<void(int code)> handler) { exit_handler_ = std::move(handler); }
  // Asks the event loop to end with `code`. Without a loop to deliver it to, the failure is logged
  // and the process ends with `code` at once.
  void exit(int code);
  std::optional<int> requested_exit_code() const { return exit_code_; }

 private:
  const ApplicationContext& context_;
  SharedStates states_;
  std::map<std::string, std::shared_ptr<WindowHandle>, std::less<>> windows_;
  std::unique_ptr<TrayBackend> tray_backend_;
  std::unique_ptr<Tray> tray_;
  std::function<void(int)> exit_handler_;
  std::optional<int> exit_code_;
};

}  // namespace orvex::shell
