/*
 * Checks on path text and lookups on disk that the joins build on. Separators must be normalised
 * first, because the segment check splits on "/" alone and would see "a\..\b" as one segment. The
 * component test never touches the disk, while the ancestor walk does at each step.
 */
#include "sync/paths/path_text.hpp"

#include <algorithm>

#include "base/text/path_text.hpp"
#include "base/text/split.hpp"

namespace orvex::paths {

namespace fs = std::filesystem;

std::string normalize_separators(std::string_view relative) {
  std::string out(relative);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool has_parent_segment(std::string_view normalized) {
  const auto segments = text::split(normalized, '/');
  return std::ranges::find(segments, std::string_view("..")) != segments.end();
}

bool has_control_byte(std::string_view relative) {
  // Where char is signed, UTF-8 bytes from 0x80 up would compare as negative and be refused
  // without the cast.
  return std::any_of(relative.begin(), relative.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool is_safe_relative(std::string_view normalized) {
  return !normalized.starts_with('/') && !has_parent_segment(normalized) && !has_control_byte(normalized);
}

bool lies_under(const fs::path& candidate, const fs::path& root) {
  auto c = candidate.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++c) {
    // A trailing separator gives an empty last component; it names nothing more.
    if (r->empty() && std::next(r) == root.end()) break;
    // Whole components are compared, so "/a/bc" does not lie under "/a/b".
    if (c == candidate.end() || *c != *r) return false;
  }
  return true;
}

bool entry_exists(const fs::path& path) {
  if (text::holds_nul(path.native())) return false;
  std::error_code ec;
  // A lookup that fails, as on a denied folder, counts as not existing and does not throw.
  return fs::exists(fs::symlink_status(path, ec));
}

std::optional<fs::path> nearest_existing_ancestor(const fs::path& path) {
  fs::path current = path;
  while (true) {
    fs::path parent = current.parent_path();
    // The parent of "/" is "/" itself and that of "a" is empty, so either ends the walk.
    if (parent.empty() || parent == current) return std::nullopt;
    if (entry_exists(parent)) return parent;
    current = std::move(parent);
  }
}

}  // namespace orvex::paths
