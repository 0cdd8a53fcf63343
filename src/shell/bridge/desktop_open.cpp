#include "shell/bridge/desktop_open.hpp"

#include <string>
#include <vector>

#include "base/error/try.hpp"
#include "base/platform/process_spawn.hpp"
#include "base/runtime/thread_pool.hpp"

namespace orvex::shell {

std::expected<void, std::string> open_with_desktop_handler(std::string_view target) {
  auto child = ORVEX_TRY(platform::start_detached("xdg-open", {std::string(target)}));
  // The handler may keep running for as long as the program it opened: it is reaped off the loop.
  runtime::blocking_pool().spawn_detached([child = std::move(child)]() mutable { (void)child.wait(); });
  return {};
}

}  // namespace orvex::shell
