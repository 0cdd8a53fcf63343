// Starting the game with its log, recording it (memory, session lock, activity) and watching its end.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "base/platform/unique_fd.hpp"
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

std::expected<GameStarted, LaunchError> start_game_process(const LaunchServices& services, LaunchContext& context,
                                                           GameProcessInput input);

// "%Y%m%d-%H%M%S" in UTC.
std::string game_log_file_name(std::chrono::system_clock::time_point time);
std::int64_t unix_millis_now(std::chrono::system_clock::time_point time);
std::expected<platform::UniqueFd, std::string> create_log_file(const std::filesystem::path& path);
std::expected<void, std::string> create_dir_recursive(const std::filesystem::path& path);

}  // namespace orvex::launch
