// The desktop's folder chooser for the page's pick_directory.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace orvex::shell {

// A modal select-folder dialog over `parent` (may be null), with a button to create a folder. Runs
// a nested main loop on the event-loop thread until the player closes it. Answers the chosen folder
// exactly as the file system names it, or none when the dialog was cancelled or closed.
std::optional<std::string> run_folder_picker(GtkWindow* parent);

}  // namespace orvex::shell
