// Which Java runs the game, and whether it is the one this launcher supports.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game/launch/launch_error.hpp"

namespace orvex::launch {

// The request's path, else the profile's, as an absolute path to an executable named java; a
// runtime folder is looked into (bin/java, the launcher's bundle layout, Contents/Home/bin/java),
// and a path of the bundle's older layout is carried over. Refusals are LaunchError::JavaNotFound.
// `download_domain` is the Java vendor's site named in the "not found" text.
std::expected<std::filesystem::path, LaunchError> resolve_java_executable(
    const std::optional<std::string>& request_path, const std::optional<std::string>& profile_path,
    std::string_view download_domain);

// The host of the build's Java download site ("https://adoptium.net/" gives "adoptium.net").
std::string java_download_domain(std::string_view site);
std::string java_download_domain();

// None: accepted.
std::optional<std::string> java_version_error(std::uint32_t required_major, std::optional<std::uint32_t> detected);

}  // namespace orvex::launch
