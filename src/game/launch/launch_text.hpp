// Small text and file tests the launch steps share.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/text/path_text.hpp"

namespace orvex::launch {

// Whether the metadata of the path, links followed, can be read. A path holding a NUL names nothing
// (the system would read it cut short) and is never looked at.
inline bool metadata_readable(const std::filesystem::path& path) {
  if (text::holds_nul(path.native())) return false;
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::status(path, ec));
}

}  // namespace orvex::launch
