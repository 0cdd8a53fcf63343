#include "shell/window/show_fallback.hpp"

#include <thread>

namespace orvex::shell {

void show_main_window_fallback(std::shared_ptr<WindowHandle> window, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  window->show();
}

}  // namespace orvex::shell
