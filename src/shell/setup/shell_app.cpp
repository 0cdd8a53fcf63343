/*
 * Keeps the windows by label and holds the tray, checking that both are changed on the main loop,
 * and passes an exit request to the handler or ends the process itself.
 */
#include "shell/setup/shell_app.hpp"

#include <cstdlib>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "shell/gtk/main_loop.hpp"

namespace orvex::shell {

void ShellApp::add_window(std::shared_ptr<WindowHandle> window) {
  assert_on_main_loop();
  // Copied out while `window` still holds the handle. A second window with the same label replaces
  // the first.
  auto label = window->label();
  windows_[std::move(label)] = std::move(window);
}

std::shared_ptr<WindowHandle> ShellApp::window(std::string_view label) const {
  assert_on_main_loop();
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

void ShellApp::set_tray(std::unique_ptr<Tray> tray) {
  assert_on_main_loop();
  tray_ = std::move(tray);
}

void ShellApp::exit(int code) {
  // Recorded first, so requested_exit_code() already answers while the handler runs.
  exit_code_ = code;
  if (exit_handler_) {
    exit_handler_(code);
    return;
  }
  log::error(log::kShellTarget, "failed to send the exit request to the event loop; exiting with {}", code);
  std::exit(code);
}

}  // namespace orvex::shell
