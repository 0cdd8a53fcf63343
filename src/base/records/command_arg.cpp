/*
 * Builds the error texts for command arguments, with the bytes-payload text nested in the general
 * invalid-args one.
 */
#include "base/records/command_arg.hpp"

#include <fmt/format.h>

namespace orvex::records {

std::string invalid_args_message(std::string_view key, std::string_view command, std::string_view inner) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, inner);
}

// Takes the command first, unlike invalid_args_message: both are string views, so swapped
// arguments compile and garble the text.
std::string missing_key_message(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string bytes_payload_error(std::string_view command, std::string_view key) {
  return invalid_args_message(
      key, command,
      fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command, key));
}

}  // namespace orvex::records
