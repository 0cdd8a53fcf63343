/*
 * Hands a target to `xdg-open` in a separate process and returns without waiting for it.
 */
#include "shell/desktop_open.hpp"

#include <glib.h>
#include <unistd.h>

namespace orvex::shell {

std::expected<void, std::string> open_with_desktop_handler(std::string_view target) {
  // The argument vector needs a writable, null-terminated string, which a string_view does not
  // promise.
  std::string argument(target);
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), argument.data(), nullptr};
  GError* error = nullptr;
  const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL |
                                 G_SPAWN_STDERR_TO_DEV_NULL);
  // Its own session: the handler outlives us and never shares our terminal.
  const gboolean started = g_spawn_async(
      nullptr, argv, nullptr, flags, [](gpointer) { ::setsid(); }, nullptr, nullptr, &error);
  if (!started) {
    std::string message = error ? error->message : "cannot start xdg-open";
    if (error) g_error_free(error);
    return std::unexpected(message);
  }
  // Success means that the program started; whether it opened the target is not known here.
  return {};
}

}  // namespace orvex::shell
