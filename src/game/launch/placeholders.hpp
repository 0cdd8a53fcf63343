// The "${name}" placeholders of the game's argument texts, the demo flag, and the copy of an argument
// list that may be logged.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/launch/launch_records.hpp"
#include "sync/manifest/manifest.hpp"

namespace orvex::launch {

// Key: the whole placeholder, "${" name "}".
using PlaceholderMap = std::unordered_map<std::string, std::string>;

struct PlaceholderPaths {
  std::filesystem::path game_directory;
  std::filesystem::path assets_root;
  std::string asset_index_id;
  std::filesystem::path libraries_directory;
  std::filesystem::path natives_directory;
  std::string version_id;
};

PlaceholderMap build_placeholder_map(const records::ModpackManifest& manifest, const records::AuthState& auth,
                                     const PlaceholderPaths& paths);

// Stored under "${name}", or under `name` itself when it is already written so.
void insert_placeholder(PlaceholderMap& map, std::string_view name, std::string value);

// One scan, left to right: a known "${name}" becomes its value and the scan goes on after it, so a
// value is never scanned again; an unknown name or a "${" without "}" stays as written.
std::string substitute_placeholders(const PlaceholderMap& map, std::string_view text);
std::vector<std::string> substitute_all_placeholders(const PlaceholderMap& map, const std::vector<std::string>& args);

// Removes every argument that is exactly "--demo".
void remove_demo_flag(std::vector<std::string>& args);

inline constexpr std::string_view kRedacted = "<REDACTED>";
std::vector<std::string> redact_game_args(const std::vector<std::string>& args);

}  // namespace orvex::launch
