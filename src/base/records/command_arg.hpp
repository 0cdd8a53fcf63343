// Reading one named argument of a host command from the call's argument object (already parsed, so
// each key is there once and records read their keys in byte order). A failure is the command's
// whole error text, and the command body does not run.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "base/records/record.hpp"

namespace orvex::records {

// The argument key of every command that takes a request record.
inline constexpr std::string_view kRequestArgKey = "request";

// "invalid args `{key}` for command `{command}`: {inner}"
std::string invalid_args_message(std::string_view key, std::string_view command, std::string_view inner);
// "command {command} missing required key {key}", also when the arguments are no JSON object.
std::string missing_key_message(std::string_view command, std::string_view key);
// The whole error of a call that carried raw bytes instead of a JSON argument object.
std::string bytes_payload_error(std::string_view command, std::string_view key);

// The argument `key`, read as T (a record or a plain value). Null is a value like any other: it
// reads only where T takes it.
template <Readable T>
std::expected<T, std::string> read_arg(std::string_view command, std::string_view key, const json::Value& args) {
  const json::Value* value = args.find(key);
  if (value == nullptr) return std::unexpected(invalid_args_message(key, command, missing_key_message(command, key)));
  auto read = read_from_value<T>(*value);
  if (!read) return std::unexpected(invalid_args_message(key, command, read.error()));
  return read;
}

// An argument that may be left out: absent or null is none.
template <Readable T>
std::expected<std::optional<T>, std::string> read_optional_arg(std::string_view command, std::string_view key,
                                                               const json::Value& args) {
  const json::Value* value = args.find(key);
  if (value == nullptr) return std::optional<T>();
  auto read = read_from_value<std::optional<T>>(*value);
  if (!read) return std::unexpected(invalid_args_message(key, command, read.error()));
  return read;
}

}  // namespace orvex::records
