// Reading a whole file as UTF-8 text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvex::platform {

// None when the file cannot be read (missing, a folder, a name holding a NUL, ...) or is not valid
// UTF-8.
std::optional<std::string> read_text_file(const std::filesystem::path& file);

// The rest of an open descriptor, to its end; none when a read fails or the text is not valid UTF-8.
std::optional<std::string> read_text_from(int fd);

}  // namespace orvex::platform
