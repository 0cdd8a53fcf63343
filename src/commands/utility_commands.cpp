// app_paths, detect_platform, calculate_sha256, check_disk_space, open_directory, pick_directory.
#include "commands/command_table.hpp"

namespace orvex::commands {

void add_utility_commands(CommandTable&) {}

}  // namespace orvex::commands
