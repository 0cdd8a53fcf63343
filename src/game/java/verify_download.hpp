// Checking a downloaded archive against the digest its vendor published.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvex::java {

// True when the file's SHA-256 equals `expected` (64 hexadecimal digits, either case, compared as
// given: a blank or a line end around it gives false). A blank `expected` is refused before the file
// is opened: nothing downloaded is ever taken unchecked.
std::expected<bool, std::string> verify_download_sha256(const std::filesystem::path& file, std::string_view expected);

}  // namespace orvex::java
