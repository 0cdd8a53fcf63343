// Replacing a file's whole content so that a reader sees either the old bytes or the new ones:
// written beside it under a temporary name, flushed to disk, then renamed over it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvex::install {

// The error is the operating system's text; the temporary file is removed on every failure.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace orvex::install
