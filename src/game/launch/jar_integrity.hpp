// Hashing again, just before a start, every jar the signed manifest lists for this platform.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "game/launch/launch_platform.hpp"
#include "sync/manifest/manifest.hpp"

namespace orvex::launch {

// The number of jars found equal, or the refusal text of the first faulty jar in manifest order.
// Jars are hashed on up to `threads` threads.
std::expected<std::size_t, std::string> verify_jar_integrity(const std::filesystem::path& install_dir,
                                                             const std::filesystem::path& game_dir,
                                                             const records::ModpackManifest& manifest,
                                                             const LaunchPlatform& platform,
                                                             unsigned threads = 8);

}  // namespace orvex::launch
