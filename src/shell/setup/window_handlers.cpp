/*
 * Hides windows instead of closing them and brings the main one back, for the tray and a second
 * launch alike.
 */
#include "shell/setup/window_handlers.hpp"

namespace orvex::shell {

bool hide_on_close(WindowHandle& window, WindowEvent event) {
  if (event != WindowEvent::CloseRequested) return false;
  window.hide();
  return true;
}

void bring_main_to_front(ShellApp& app) {
  auto window = app.window(kMainWindowLabel);
  if (!window) return;
  window->show();
  window->unminimize();
  // Focus comes last, once the window is shown and no longer minimized.
  window->set_focus();
}

void on_second_instance(ShellApp& app, const std::vector<std::string>& /*args*/, const std::string& /*cwd*/) {
  bring_main_to_front(app);
}

}  // namespace orvex::shell
