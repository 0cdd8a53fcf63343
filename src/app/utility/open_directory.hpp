// open_directory: shows one of the launcher's folders in the desktop's file manager.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "sync/paths/path_guards.hpp"

namespace orvex::utility {

// The desktop's default handler for folders, found on PATH.
inline constexpr std::string_view kFolderOpenerProgram = "xdg-open";

// Confined first (it must exist); only a folder is handed over, since the handler would run a file.
std::expected<void, std::string> open_directory(const paths::AllowedRoots& roots, std::string_view path);

}  // namespace orvex::utility
