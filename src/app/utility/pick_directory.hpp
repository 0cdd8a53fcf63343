// pick_directory: the desktop's folder chooser, as the shell provides it.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/commands/app_handle.hpp"

namespace orvex::utility {

// The chosen folder exactly as the chooser gives it (a name may end in a space), or none when the
// user cancelled. Without a chooser (no window) the call fails.
std::expected<std::optional<std::string>, std::string> pick_directory(const commands::AppHandle& app);

}  // namespace orvex::utility
