#include "shell/window/show_fallback.hpp"

#include <thread>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"

namespace orvex::shell {

void show_main_window_fallback(std::shared_ptr<WindowHandle> window, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  // Before: what the show maps comes after this line. After: the request is queued for the loop.
  log::debug(log::kShellTarget, "start-up fallback shows window {}", window->label());
  window->show();
  log::debug(log::kShellTarget, "start-up fallback asked window {} to show", window->label());
}

}  // namespace orvex::shell
