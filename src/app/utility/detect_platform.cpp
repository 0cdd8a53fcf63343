/*
 * Fills the platform record from build-time constants, then tries to replace the version with the
 * name found in the os-release text. A file that cannot be opened or has no usable name is no
 * error: the version stays "unknown".
 */
#include "app/utility/detect_platform.hpp"

#include <fstream>
#include <sstream>

#include "base/text/path_text.hpp"
#include "base/text/split.hpp"
#include "base/platform/platform_identity.hpp"

namespace orvex::utility {

namespace {

// A value as os-release writes it: bare, or in single or double quotes with "\" escapes.
std::string unquote(std::string_view value) {
  // The length test keeps a lone quote from serving as both opening and closing one.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    const char quote = value.front();
    value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // Single quotes keep backslashes literally. In double quotes the backslash is dropped and
      // the next character kept, so \" gives "; a backslash in last place has nothing to escape
      // and stays.
      if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
      out.push_back(value[i]);
    }
    return out;
  }
  return std::string(value);
}

}  // namespace

std::optional<std::string> os_release_pretty_name(std::string_view os_release) {
  std::optional<std::string> found;
  for (const std::string_view line : text::split_lines(os_release)) {
    constexpr std::string_view key = "PRETTY_NAME=";
    // The last assignment wins, as when the file is sourced.
    if (line.starts_with(key)) found = unquote(line.substr(key.size()));
  }
  // Tested after the loop, so an empty last assignment hides an earlier filled one.
  if (found && found->empty()) return std::nullopt;
  return found;
}

records::PlatformInfo detect_platform(const std::filesystem::path& os_release) {
  records::PlatformInfo info;
  info.os = platform::platform_identity.os;
  info.arch = platform::platform_identity.arch;
  info.platform = platform::platform_identity.platform;
  info.name = platform::platform_identity.name;
  info.supported = platform::kPlatformSupported;
  info.version = "unknown";
  std::ifstream in(os_release, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (auto pretty = os_release_pretty_name(text.str())) info.version = text::lossy_utf8(*pretty);
  }
  return info;
}

}  // namespace orvex::utility
