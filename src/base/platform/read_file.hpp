// A whole small file read into memory, the operating system's text on failure (a missing file, a
// folder where the file should be, a read error; a name holding a NUL is an invalid argument).
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace orvex::platform {

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace orvex::platform
