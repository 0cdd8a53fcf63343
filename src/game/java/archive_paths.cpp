/*
 * Turns names found in an archive into paths below a destination, refusing those that could point
 * elsewhere, and derives names beside a folder. It works on the text of the paths alone and never
 * consults the disk, so symbolic links are not resolved here.
 */
#include "game/java/archive_paths.hpp"

#include <vector>

#include "base/text/ascii.hpp"
#include "base/text/path_text.hpp"

namespace orvex::java {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::optional<std::filesystem::path> archive_safe_join(const std::filesystem::path& destination,
                                                       std::string_view relative) {
  // A leading separator is a root ("/x") or a network prefix ("\\server\share").
  if (!relative.empty() && is_separator(relative.front())) return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end so that the last part, which no separator follows, is handled too.
  for (std::size_t i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && !is_separator(relative[i])) continue;
    const std::string_view part = relative.substr(start, i - start);
    start = i + 1;
    // Empty and "." parts vanish: "a//b/./c" gives a, b, c. An empty name leaves no parts and
    // yields the destination itself.
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    // A drive prefix ("C:", "C:x").
    if (part.size() >= 2 && text::is_ascii_letter(part[0]) && part[1] == ':') return std::nullopt;
    // System calls stop at a zero byte, so the file created would have a shorter name than the one
    // checked.
    if (part.find('\0') != std::string_view::npos) return std::nullopt;
    parts.push_back(part);
  }
  std::filesystem::path joined = destination;
  for (const std::string_view part : parts) joined /= std::filesystem::path(std::string(part));
  // Built only from plain names, it cannot leave the destination; checked all the same.
  auto d = destination.begin();
  auto j = joined.begin();
  // Compares whole components, so "/x/java2" does not pass as being under "/x/java". The
  // destination must come without a trailing slash, which would add an empty component that the
  // joined path lacks.
  for (; d != destination.end(); ++d, ++j) {
    if (j == joined.end() || *d != *j) return std::nullopt;
  }
  return joined;
}

std::string drop_top_folder(std::string_view name) {
  const auto slash = name.find('/');
  if (slash == std::string_view::npos) return std::string(name);
  // "jdk/bin/java" becomes "bin/java", and the top folder's own entry "jdk/" becomes an empty
  // name.
  return std::string(name.substr(slash + 1));
}

std::filesystem::path sibling_path(const std::filesystem::path& target, std::string_view name) {
  const auto parent = text::parent_part(target);
  if (!parent) return target / std::string(name);
  return *parent / std::string(name);
}

}  // namespace orvex::java
