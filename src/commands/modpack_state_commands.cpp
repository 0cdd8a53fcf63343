// load_cached_signed_manifest, resolve_modpack_install_path.
#include "commands/command_table.hpp"

namespace orvex::commands {

void add_modpack_state_commands(CommandTable&) {}

}  // namespace orvex::commands
