/*
 * Turns path bytes into displayable text and cuts paths into name and parent. Both cuts start from
 * the same trimmed view, so they agree on which component is last. The views point into the
 * caller's path, and the results are copied out of them.
 */
#include "base/text/path_text.hpp"

#include <cstddef>

namespace orvex::text {

namespace fs = std::filesystem;

namespace {

bool is_slash(char c) { return c == '/'; }

// The path's bytes without trailing separators and "." components (but keeping a lone root).
std::string_view trimmed(std::string_view s) {
  // Dropping a "." can uncover another "/", hence the loop: "a/./" becomes "a/.", then "a/", then
  // "a".
  for (;;) {
    while (s.size() > 1 && is_slash(s.back())) s.remove_suffix(1);
    if (s == ".") return {};
    if (s.size() >= 2 && s.back() == '.' && is_slash(s[s.size() - 2])) {
      s.remove_suffix(1);
      continue;
    }
    return s;
  }
}

}  // namespace

bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto scalar = text::decode_utf8_scalar(bytes, i);
    if (scalar) {
      out.append(bytes.substr(i, scalar->length));
      i += scalar->length;
    } else {
      // These are the UTF-8 bytes of U+FFFD. The fault length is at least 1, so the loop moves on.
      out += "\xEF\xBF\xBD";
      i += scalar.error().length;
    }
  }
  return out;
}

std::string lossy_path_text(const fs::path& path) { return lossy_utf8(path.native()); }

std::optional<fs::path> file_name_part(const fs::path& path) {
  const std::string_view s = trimmed(path.native());
  if (s.empty() || (s.size() == 1 && is_slash(s[0]))) return std::nullopt;
  const std::size_t cut = s.find_last_of('/');
  const std::string_view name = cut == std::string_view::npos ? s : s.substr(cut + 1);
  if (name == "..") return std::nullopt;
  return fs::path(std::string(name));
}

std::optional<fs::path> parent_part(const fs::path& path) {
  const std::string_view s = trimmed(path.native());
  if (s.empty() || (s.size() == 1 && is_slash(s[0]))) return std::nullopt;
  const std::size_t cut = s.find_last_of('/');
  if (cut == std::string_view::npos) return fs::path();  // "name": its parent is the empty path
  std::string_view parent = s.substr(0, cut);
  while (parent.size() > 1 && is_slash(parent.back())) parent.remove_suffix(1);
  // "/a" is cut at 0 and leaves nothing before the slash, yet its parent is the root.
  if (parent.empty()) return fs::path("/");
  return fs::path(std::string(parent));
}

}  // namespace orvex::text
