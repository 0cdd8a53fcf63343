// Paths as the launcher shows and compares them: lossy UTF-8 text, and the file-name and parent
// parts taken the way the rest of the launcher expects (a trailing "/" or "." does not hide the name).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/text/utf8.hpp"

namespace orvex::text {

// Every ill-formed sequence (its maximal subpart, at least one byte) becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

std::string lossy_path_text(const std::filesystem::path& path);

// Whether a path's text holds a NUL byte. Such a path names no file: the system reads a name only
// up to its first NUL, so handed over it would name another, shorter path.
bool holds_nul(std::string_view path);

// The last normal component; none for "/", "" or a path ending in "..".
std::optional<std::filesystem::path> file_name_part(const std::filesystem::path& path);

// The path without its last component ("name" gives the empty path); none for "/" and "".
std::optional<std::filesystem::path> parent_part(const std::filesystem::path& path);

}  // namespace orvex::text
