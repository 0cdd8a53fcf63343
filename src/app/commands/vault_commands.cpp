// encrypt_token, decrypt_token, get_token_status, validate_custom_token: all answered on the
// event-loop thread. Arguments are read before the vault is touched.
#include "app/commands/command_table.hpp"
#include "app/token/custom_token_check.hpp"
#include "app/token/token_status.hpp"
#include "app/vault/token_vault.hpp"

namespace orvex::commands {

// Each handler finishes before `invoke_handler` returns, so calls made from one thread cannot
// overlap in the vault. Slow work added here would block that thread.
void add_vault_commands(CommandTable& table) {
  // Taken by value so that the token text is moved on and not copied again.
  table.add("encrypt_token", Mode::sync, {"token"}, [](std::string token, const AppHandle& app) {
    return vault::encrypt_token(std::move(token), app.data_dir());
  });
  table.add("decrypt_token", Mode::sync, {"encrypted"}, [](const std::string& blob, const AppHandle& app) {
    return vault::decrypt_token(blob, app.data_dir());
  });
  // The key here is `encryptedToken`, while `decrypt_token` reads `encrypted`. The page sends
  // these exact names, so they cannot be unified on this side alone.
  table.add("get_token_status", Mode::sync, {"encryptedToken"}, [](const std::string& blob, const AppHandle& app) {
    return token::get_token_status(blob, app.data_dir());
  });
  table.add("validate_custom_token", Mode::sync, {"encryptedToken"}, [](const std::string& blob, const AppHandle& app) {
    return token::validate_custom_token(blob, app.data_dir());
  });
}

}  // namespace orvex::commands
