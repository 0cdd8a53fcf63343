// Copies one archive entry to a file while computing its SHA-256, never writing past the size the
// plan expects.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <variant>

#include "base/archive/byte_reader.hpp"

namespace orvex::bundle {

inline constexpr std::size_t kEntryCopyBlock = 64 * 1024;

struct EntryDigest {
  std::string sha256_hex;  // 64 lower-case hexadecimal digits
};
// The entry holds more or fewer bytes than expected; no digest is worth computing.
struct SizeMismatch {};

using EntryWrite = std::variant<EntryDigest, SizeMismatch>;

// Errors: "create {}: {}", "read entry: {}", "write {}: {}". The file is closed on every way out;
// removing a discarded file is the caller's job.
std::expected<EntryWrite, std::string> write_entry_hashed(archive::ByteReader& entry, const std::filesystem::path& temp_path,
                                                          std::uint64_t expected_size);

}  // namespace orvex::bundle
