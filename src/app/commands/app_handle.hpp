// What the commands receive from the application besides their arguments: its folders and its
// registered shared states. Copied into asynchronous tasks by shared pointer, so it outlives them.
// Only the command layer sees it: each command hands the parts it calls the values they use.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/startup/app_state.hpp"
#include "app/utility/pick_directory.hpp"
#include "base/platform/dirs.hpp"
#include "game/discord_presence/discord_presence.hpp"

namespace orvex::commands {

struct AppHandle {
  // The launcher's data folder; empty: the user's per-platform folder (platform::app_data_dir).
  std::function<platform::DataDir()> app_data_dir;
  std::shared_ptr<lib::AppState> app_state = std::make_shared<lib::AppState>();
  // Null while no presence is registered.
  std::shared_ptr<discord_presence::DiscordPresence> discord_presence;
  // The desktop's folder chooser; empty where the application has no windows.
  utility::FolderChooser pick_directory;

  platform::DataDir data_dir() const;
};

}  // namespace orvex::commands
