// Paths as the launch writes them into the game's command line and placeholders.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::launch {

// A Windows verbatim path ("\\?\C:\x", "\\?\UNC\srv\share\x", "\\?\name\x") in plain form ("C:\x",
// "\\srv\share\x", "name\x"); any other text unchanged.
std::string plain_path_text(std::string_view text);

// A path as plain text: the verbatim rule over its text, which is lossy UTF-8 when the name is not.
std::string path_to_plain_string(const std::filesystem::path& path);

// Each path as plain text, joined with `separator`; the empty list gives the empty text.
std::string join_classpath(const std::vector<std::filesystem::path>& paths, char separator);

// True when a component of the path is exactly "..".
bool has_parent_dir_component(const std::filesystem::path& path);

}  // namespace orvex::launch
