// The two files of the game folder that the launcher prepares before a start: the launcher's
// defaults in `options.txt`, and a first `servers.dat` holding the network's server.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error/context_error.hpp"

namespace orvex::launch {

// Adds the missing defaults and corrects two values; every other line stays as it was. The file is
// replaced whole (temporary name, then rename), so a crash leaves the old options or the new ones.
std::expected<void, error::ContextError> apply_default_options(const std::filesystem::path& game_dir);

// Appends "<key>:<value>" when no line starts with "<key>:".
void set_option_default(std::vector<std::string>& lines, std::string_view key, std::string_view value);
// Every "<key>:<old>" line (value trimmed) becomes "<key>:<new>".
void replace_option_value(std::vector<std::string>& lines, std::string_view key, std::string_view old_value,
                          std::string_view new_value);

// Creates the list with one entry when no `servers.dat` exists; an existing one is never touched.
std::expected<void, error::ContextError> ensure_default_server_entry(const std::filesystem::path& game_dir,
                                                                     std::string_view server_address);
std::expected<void, error::ContextError> ensure_default_server_entry(const std::filesystem::path& game_dir);

// The uncompressed document of a new server list.
std::string default_servers_nbt(std::string_view server_address);
void nbt_write_string_tag(std::string& buffer, std::string_view name, std::string_view value);

// One gzip member at level 6 with modification time 0 and operating system 255; the error names
// the failed step.
std::expected<std::string, std::string> gzip_compress(std::string_view bytes);

}  // namespace orvex::launch
