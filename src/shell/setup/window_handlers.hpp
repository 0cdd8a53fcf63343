// The handlers that keep window `main` alive in the tray: a close only hides it, and every way
// back (tray, second launch) brings it to the front.
#pragma once

#include <string>
#include <vector>

#include "shell/setup/shell_app.hpp"
#include "shell/window/window_handle.hpp"

namespace orvex::shell {

// Window-event handler of every window. On a close request it hides the window and answers true:
// the close is prevented. Every other event is left alone (false).
bool hide_on_close(WindowHandle& window, WindowEvent event);

// Shows, unminimizes and focuses window `main` when it exists; results are ignored.
void bring_main_to_front(ShellApp& app);

// Callback of the single-instance rule: the forwarded arguments and folder are not used.
void on_second_instance(ShellApp& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace orvex::shell
