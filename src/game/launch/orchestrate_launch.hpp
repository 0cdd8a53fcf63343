// One authorised launch turned into a running game, every check of the install, Java, manifest and
// game files first.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/launch/launch_context.hpp"
#include "game/launch/launch_error.hpp"
#include "game/launch/launch_paths.hpp"    // has_parent_dir_component
#include "game/launch/system_memory.hpp"   // total_memory_mb
#include "sync/manifest/manifest.hpp"

namespace orvex::launch {

// Refuses a second game, checks the signed manifest, Java, the folders, the jars, the version and
// its asset index, writes the game's own files, builds the command line and hands it to
// start_game_process. Nothing done before a refusal is undone.
std::expected<GameStarted, LaunchError> orchestrate_launch(const LaunchServices& services, LaunchContext context);

// The raw manifest under each of the build's manifest keys in turn, the first that verifies it
// winning; a refusal is the first key's.
std::expected<records::ModpackManifest, std::string> verify_launch_manifest(std::string_view raw, bool require);
std::expected<records::ModpackManifest, std::string> verify_launch_manifest(std::string_view raw, bool require,
                                                                            std::span<const std::string_view> keys);

// A profile's game folder: none when `game_dir` is blank (the install folder is used), else the
// trimmed absolute path, or the refusal text.
std::expected<std::optional<std::filesystem::path>, std::string> custom_game_dir(std::string_view game_dir);

}  // namespace orvex::launch
