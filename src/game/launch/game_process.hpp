// Starting the game with its log, recording it (memory, session lock, activity) and watching its end.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/platform/dirs.hpp"
#include "base/platform/process_spawn.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/runtime/poison_mutex.hpp"
#include "game/discord_presence/discord_presence.hpp"
#include "game/launch/launch_context.hpp"
#include "game/launch/launch_error.hpp"

namespace orvex::launch {

struct GameProcessInput {
  std::filesystem::path java;
  std::vector<std::string> jvm_args;
  std::string main_class;
  std::vector<std::string> game_args;
  std::filesystem::path game_dir;
  std::string profile_name;  // for the INFO line
  std::string version_id;
};

// The launcher's own crash-log argument, and the variable the game never inherits.
inline constexpr const char* kErrorFileArg = "-XX:ErrorFile=";
inline constexpr const char* kManifestSigningKeyEnv = "ORVEX_MANIFEST_SIGNING_KEY";

// Opens the log, starts Java in the game folder with both streams in it, records the game in memory
// and in the session lock, shows it in the activity and hands it to the exit watcher. A game started
// but not fully recorded is watched all the same, and the error is returned.
// The session token is taken out of `context` and wiped once the game has it.
std::expected<GameStarted, LaunchError> start_game_process(const LaunchServices& services, LaunchContext& context,
                                                           GameProcessInput input);

// What the exit watcher owns: the game, and what it clears once the game has ended.
struct GameWatch {
  platform::ChildProcess child;
  std::uint32_t pid = 0;
  std::shared_ptr<runtime::PoisonMutex<std::optional<std::uint32_t>>> running_pid;
  std::shared_ptr<runtime::PoisonMutex<std::optional<std::string>>> game_log_path;
  platform::DataDir data_dir;
  std::shared_ptr<discord_presence::DiscordPresence> presence;  // null: no activity shown
};

// Waits for the game's end, then clears memory and the activity when they still name this game,
// and releases the session lock in every case.
void watch_game_exit(GameWatch watch);

// "%Y%m%d-%H%M%S" in UTC.
std::string game_log_file_name(std::chrono::system_clock::time_point time);
std::int64_t unix_millis_now(std::chrono::system_clock::time_point time);
// Created or truncated, for writing, close-on-exec; the error is the system's text.
std::expected<platform::UniqueFd, std::string> create_log_file(const std::filesystem::path& path);
std::expected<void, std::string> create_dir_recursive(const std::filesystem::path& path);

// The game's environment: `base` ("NAME=value" entries) without the manifest signing key.
std::vector<std::string> game_environment(std::vector<std::string> base);

}  // namespace orvex::launch
