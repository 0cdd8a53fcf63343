// Best-effort removal of what a failed or finished operation leaves behind: a failure to remove is
// not the operation's failure, so it is neither reported nor thrown.
#pragma once

#include <filesystem>

namespace orvex::platform {

// Removes one file or empty folder; nothing happens when it is absent or cannot be removed.
void remove_quietly(const std::filesystem::path& path) noexcept;

// Removes a file or a whole folder tree, as far as it can.
void remove_all_quietly(const std::filesystem::path& path) noexcept;

}  // namespace orvex::platform
