// Writing one unpacked file: created fresh (never through a link), with the archive's permission
// bits masked to 0755.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "base/platform/unique_fd.hpp"

namespace orvex::java {

inline constexpr mode_t kUnpackedModeMask = 0755;

class ExtractedFile {
 public:
  // Replaces whatever file is at `path`; the error is the system's text.
  static std::expected<ExtractedFile, std::string> create(const std::filesystem::path& path, mode_t mode);
  std::expected<void, std::string> write(std::span<const std::byte> bytes);

 private:
  explicit ExtractedFile(platform::UniqueFd fd) : fd_(std::move(fd)) {}
  platform::UniqueFd fd_;
};

// 0755 for every folder made while unpacking.
std::expected<void, std::string> make_unpacked_dirs(const std::filesystem::path& dir);

}  // namespace orvex::java
