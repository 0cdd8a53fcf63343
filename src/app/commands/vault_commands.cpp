// encrypt_token, decrypt_token, get_token_status, validate_custom_token: all answered on the
// event-loop thread. Arguments are read before the vault is touched.
#include "app/commands/command_table.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/record.hpp"
#include "app/token/custom_token_check.hpp"
#include "app/token/token_status.hpp"
#include "app/vault/token_vault.hpp"

namespace orvex::commands {

namespace {

Answer text_answer(std::expected<std::string, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return json::Value(std::move(*result));
}

}  // namespace

void add_vault_commands(CommandTable& table) {
  table.add("encrypt_token", Mode::sync, [](const json::Value& args, const AppHandle& app) -> Answer {
    auto token = records::read_arg<std::string>("encrypt_token", "token", args);
    if (!token) return std::unexpected(token.error());
    return text_answer(vault::encrypt_token(std::move(*token), app.data_dir()));
  });
  table.add("decrypt_token", Mode::sync, [](const json::Value& args, const AppHandle& app) -> Answer {
    auto blob = records::read_arg<std::string>("decrypt_token", "encrypted", args);
    if (!blob) return std::unexpected(blob.error());
    return text_answer(vault::decrypt_token(*blob, app.data_dir()));
  });
  table.add("get_token_status", Mode::sync, [](const json::Value& args, const AppHandle& app) -> Answer {
    auto blob = records::read_arg<std::string>("get_token_status", "encryptedToken", args);
    if (!blob) return std::unexpected(blob.error());
    return text_answer(token::get_token_status(*blob, app.data_dir()));
  });
  table.add("validate_custom_token", Mode::sync, [](const json::Value& args, const AppHandle& app) -> Answer {
    auto blob = records::read_arg<std::string>("validate_custom_token", "encryptedToken", args);
    if (!blob) return std::unexpected(blob.error());
    auto validation = token::validate_custom_token(*blob, app.data_dir());
    if (!validation) return std::unexpected(std::move(validation.error()));
    return records::to_value(*validation);
  });
}

}  // namespace orvex::commands
