#include "shell/setup/run_event.hpp"

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "app/store/store_registry.hpp"

namespace orvex::shell {

void on_run_event(ShellApp& app, RunEvent event) {
  if (event != RunEvent::Exit) return;
  if (auto& clear = app.states().clear_presence_now) clear();
  // "Quitter", a restart and SIGTERM/SIGINT all end the loop here: the page's last changes are saved.
  if (auto flushed = store::process_stores().flush_all(); !flushed) {
    log::error(log::kShellTarget, "store not saved at exit: {}", flushed.error());
  }
}

}  // namespace orvex::shell
