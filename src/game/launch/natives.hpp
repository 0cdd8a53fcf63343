// Unpacking the native libraries of older-layout game versions into the natives folder.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "base/error/context_error.hpp"
#include "game/launch/launch_platform.hpp"

namespace orvex::launch {

// The jars of the native libraries that apply to the platform, in record order.
std::vector<std::filesystem::path> collect_native_jars(const json::Value& record,
                                                       const std::filesystem::path& libraries_dir,
                                                       const LaunchPlatform& platform);

// Empties and recreates the natives folder (only when it lies strictly inside the install folder)
// and writes every native library of those jars flat into it; answers how many files it wrote.
std::expected<std::size_t, error::ContextError> extract_natives(const json::Value& record,
                                                                const std::filesystem::path& install_dir,
                                                                const std::filesystem::path& libraries_dir,
                                                                const std::filesystem::path& natives_dir,
                                                                const LaunchPlatform& platform);

// The name after the last "/" or "\"; none for "", "." and "..".
std::optional<std::string> native_entry_file_name(std::string_view entry_name);
bool is_native_library_name(std::string_view name);

}  // namespace orvex::launch
