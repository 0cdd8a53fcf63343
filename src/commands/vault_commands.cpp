// encrypt_token, decrypt_token, get_token_status, validate_custom_token.
#include "commands/command_table.hpp"

namespace orvex::commands {

void add_vault_commands(CommandTable&) {}

}  // namespace orvex::commands
