/*
 * Hashes a file in 8 KiB blocks and compares the hexadecimal digest with an expected one. A
 * mismatch is the value false; an error text means that no comparison took place, so callers must
 * handle both before using the file.
 */
#include "game/java/verify_download.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/hashing/file_sha256.hpp"
#include "base/text/ascii.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::java {
std::expected<bool, std::string> verify_download_sha256(const std::filesystem::path& file, std::string_view expected) {
  if (text::trim_unicode_whitespace(expected).empty()) {
    return std::unexpected("Refusing to verify a download with an empty checksum (fail-closed)");
  }
  auto digest = hashing::file_sha256(file, {.block_size = 8 * 1024});
  if (!digest) {
    const auto& error = digest.error();
    if (error.step == hashing::FileHashError::Step::open) {
      return std::unexpected(fmt::format("Cannot open for verification: {}", error.text));
    }
    return std::unexpected(fmt::format("Read error: {}", error.text));
  }
  return text::equals_ascii_ignore_case(*digest, expected);
}

}  // namespace orvex::java
