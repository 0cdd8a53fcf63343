// Small text and file tests the launch steps share.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace orvex::launch {

// ASCII letters lower-cased, every other byte kept.
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

inline bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

// Whether the metadata of the path, links followed, can be read.
inline bool metadata_readable(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::status(path, ec));
}

}  // namespace orvex::launch
