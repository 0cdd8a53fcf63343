// pick_directory: the desktop's folder chooser, as the shell provides it.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace orvex::utility {

// The desktop's folder chooser, run on the event-loop thread: the chosen folder, or none when the
// user cancelled. Empty where the application has no windows.
using FolderChooser = std::function<std::optional<std::string>()>;

// The chosen folder exactly as the chooser gives it (a name may end in a space), or none when the
// user cancelled. Without a chooser (no window) the call fails.
std::expected<std::optional<std::string>, std::string> pick_directory(const FolderChooser& chooser);

}  // namespace orvex::utility
