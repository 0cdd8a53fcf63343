// The callback the event loop calls with each run event.
#pragma once

#include "shell/setup/shell_app.hpp"

namespace orvex::shell {

enum class RunEvent { Ready, ExitRequested, Exit };

// On Exit, clears the Discord activity when a presence is registered; other events are ignored.
void on_run_event(ShellApp& app, RunEvent event);

}  // namespace orvex::shell
