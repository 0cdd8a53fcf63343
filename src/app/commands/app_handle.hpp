// What the commands receive from the application besides their arguments: its folders and its
// registered shared states. Copied into asynchronous tasks by shared pointer, so it outlives them.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/discord_presence/discord_presence.hpp"
#include "app/startup/app_state.hpp"

namespace orvex::commands {

struct AppHandle {
  // The launcher's data folder; empty: the user's per-platform folder (platform::app_data_dir).
  std::function<std::expected<std::filesystem::path, std::string>()> app_data_dir;
  std::shared_ptr<lib::AppState> app_state = std::make_shared<lib::AppState>();
  // Null while no presence is registered.
  std::shared_ptr<discord_presence::DiscordPresence> discord_presence;
  // The desktop's folder chooser, run on the event-loop thread: the chosen folder, or none when the
  // user cancelled. Empty where the application has no windows.
  std::function<std::optional<std::string>()> pick_directory;

  std::expected<std::filesystem::path, std::string> data_dir() const;
};

}  // namespace orvex::commands
