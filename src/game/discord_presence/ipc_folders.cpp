/*
 * Lists the candidate folders in search order, so the order of the add calls below is the
 * priority, and forms the numbered socket names.
 */
#include "game/discord_presence/ipc_folders.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace orvex::discord_presence {

std::vector<std::filesystem::path> discord_ipc_folders(const platform::EnvLookup& env) {
  std::vector<std::filesystem::path> folders;
  const auto add = [&folders](std::filesystem::path folder) {
    // Paths are compared as written: "/tmp/" and "/tmp" count as two folders.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
  };
  if (auto runtime = platform::non_empty(env, "XDG_RUNTIME_DIR")) add(*runtime);
  if (auto tmp = platform::non_empty(env, "TMPDIR")) add(*tmp);
  add("/tmp");
  return folders;
}

std::string discord_ipc_socket_name(int index) { return fmt::format("discord-ipc-{}", index); }

}  // namespace orvex::discord_presence
