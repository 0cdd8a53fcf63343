#include "base/text/path_text.hpp"

#include <cstddef>
#include <cstdint>

namespace orvex::install {

namespace fs = std::filesystem;

namespace {

// The length of the well-formed sequence at `i`, or 0 with `bad` set to how many bytes form the
// longest start of one (Unicode's "maximal subpart", at least 1).
std::size_t sequence_at(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i + k]);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return 0;
    bad = k + 1;
  }
  return len;
}

bool is_separator(char c) { return c == '/'; }

// The path's bytes without trailing separators and "." components (but keeping a lone root).
std::string_view trimmed(std::string_view s) {
  for (;;) {
    while (s.size() > 1 && is_separator(s.back())) s.remove_suffix(1);
    if (s == ".") return {};
    if (s.size() >= 2 && s.back() == '.' && is_separator(s[s.size() - 2])) {
      s.remove_suffix(1);
      continue;
    }
    return s;
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = sequence_at(bytes, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t bad = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = sequence_at(bytes, i, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string lossy_path_text(const fs::path& path) { return lossy_utf8(path.native()); }

std::optional<fs::path> file_name_part(const fs::path& path) {
  const std::string_view s = trimmed(path.native());
  if (s.empty() || (s.size() == 1 && is_separator(s[0]))) return std::nullopt;
  const std::size_t cut = s.find_last_of('/');
  const std::string_view name = cut == std::string_view::npos ? s : s.substr(cut + 1);
  if (name == "..") return std::nullopt;
  return fs::path(std::string(name));
}

std::optional<fs::path> parent_part(const fs::path& path) {
  const std::string_view s = trimmed(path.native());
  if (s.empty() || (s.size() == 1 && is_separator(s[0]))) return std::nullopt;
  const std::size_t cut = s.find_last_of('/');
  if (cut == std::string_view::npos) return fs::path();  // "name": its parent is the empty path
  std::string_view parent = s.substr(0, cut);
  while (parent.size() > 1 && is_separator(parent.back())) parent.remove_suffix(1);
  if (parent.empty()) return fs::path("/");
  return fs::path(std::string(parent));
}

}  // namespace orvex::install
