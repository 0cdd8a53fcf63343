// One authorised launch turned into a running game, every check of the install, Java, manifest and
// game files first.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>

#include "game/launch/launch_context.hpp"
#include "game/launch/launch_error.hpp"

namespace orvex::launch {

std::expected<GameStarted, LaunchError> orchestrate_launch(const LaunchServices& services, LaunchContext context);

// The machine's memory in MiB, rounded down.
std::uint64_t total_memory_mb();
bool has_parent_dir_component(const std::filesystem::path& path);

}  // namespace orvex::launch
