// Where the Discord client listens: Unix sockets discord-ipc-0 … discord-ipc-9 in the runtime and
// temporary folders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/platform/env.hpp"

namespace orvex::discord_presence {

inline constexpr int kIpcSocketCount = 10;

// $XDG_RUNTIME_DIR, $TMPDIR (each when set and not empty), then /tmp; a folder named twice is kept once.
std::vector<std::filesystem::path> discord_ipc_folders(const platform::EnvLookup& env);

// "discord-ipc-<index>"
std::string discord_ipc_socket_name(int index);

}  // namespace orvex::discord_presence
