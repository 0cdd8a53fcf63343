// verify_modpack.
#include "commands/command_table.hpp"

namespace orvex::commands {

void add_verify_commands(CommandTable&) {}

}  // namespace orvex::commands
