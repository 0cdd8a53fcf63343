/*
 * Rewrites Windows verbatim paths to plain text and joins paths into a classpath. join_classpath
 * calls path_to_plain_string, which hands its lossy text to plain_path_text, so a single rule
 * decides the form of every classpath entry. has_parent_dir_component stands apart and looks only
 * at the path's components.
 */
#include "game/launch/launch_paths.hpp"

#include <algorithm>

#include "base/text/ascii.hpp"
#include "base/text/path_text.hpp"
#include "base/text/split.hpp"

namespace orvex::launch {

namespace {

constexpr std::string_view kVerbatim = "\\\\?\\";

bool is_drive(std::string_view part) {
  return part.size() == 2 && part[1] == ':' && text::is_ascii_letter(part[0]);
}

}  // namespace

std::string plain_path_text(std::string_view text) {
  if (!text.starts_with(kVerbatim)) return std::string(text);
  const auto rest = text.substr(kVerbatim.size());
  const auto parts = text::split(rest, '\\', text::EmptyParts::drop);
  std::string out;
  std::size_t used = 0;
  // Only a verbatim drive can lack a root; a share or a device name always has one.
  bool has_root = true;
  if (!parts.empty() && parts[0] == "UNC") {
    out = "\\\\";
    if (parts.size() > 1) out += parts[1];
    out += '\\';
    if (parts.size() > 2) out += parts[2];
    // `used` counts the parts already written: "UNC\srv\share\x" has four, three are consumed, and
    // the loop adds only "x". The min covers a bare "UNC\srv".
    used = std::min<std::size_t>(parts.size(), 3);
  } else if (!parts.empty()) {
    out = std::string(parts[0]);
    used = 1;
    // The split drops empty parts, so "C:" and "C:\" both give the single part "C:"; rest[2] tells
    // them apart.
    if (is_drive(parts[0])) has_root = rest.size() > 2 && rest[2] == '\\';
  }
  if (has_root) out += '\\';
  for (std::size_t i = used; i < parts.size(); ++i) {
    if (i > used) out += '\\';
    out += parts[i];
  }
  return out;
}

std::string path_to_plain_string(const std::filesystem::path& path) {
  return plain_path_text(text::lossy_path_text(path));
}

std::string join_classpath(const std::vector<std::filesystem::path>& paths, char separator) {
  std::string out;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) out += separator;
    out += path_to_plain_string(paths[i]);
  }
  return out;
}

bool has_parent_dir_component(const std::filesystem::path& path) {
  for (const auto& part : path) {
    if (part == "..") return true;
  }
  return false;
}

}  // namespace orvex::launch
