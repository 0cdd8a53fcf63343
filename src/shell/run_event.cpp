/*
 * Calls the shared `clear_presence_now` hook, if set, on the exit event.
 */
#include "shell/run_event.hpp"

namespace orvex::shell {

void on_run_event(ShellApp& app, RunEvent event) {
  if (event != RunEvent::Exit) return;
  if (auto& clear = app.states().clear_presence_now) clear();
}

}  // namespace orvex::shell
