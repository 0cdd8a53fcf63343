// Small text and file tests the launch steps share.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace orvex::launch {

// Whether the metadata of the path, links followed, can be read.
inline bool metadata_readable(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::status(path, ec));
}

}  // namespace orvex::launch
