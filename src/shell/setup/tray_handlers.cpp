/*
 * Turns the tray's menu ids and icon clicks into window and exit actions on the application.
 */
#include "shell/setup/tray_handlers.hpp"

#include "shell/setup/window_handlers.hpp"

namespace orvex::shell {

void on_tray_menu_event(ShellApp& app, std::string_view menu_id) {
  if (menu_id == kTrayShowId) {
    bring_main_to_front(app);
  } else if (menu_id == kTrayQuitId) {
    // Runs before the exit request, which may end the process without returning.
    if (auto& clear = app.states().clear_presence_now) clear();
    app.exit(0);
  }
}

void on_tray_icon_event(ShellApp& app, const TrayIconEvent& event) {
  if (event.kind == TrayIconEvent::Kind::Click && event.button == MouseButton::Left &&
      event.state == MouseButtonState::Up)
    bring_main_to_front(app);
}

}  // namespace orvex::shell
