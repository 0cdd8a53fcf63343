/*
 * Breaks a path text into normalised components and decides containment on those lists. Whole
 * names are compared, so "C:\Games2" does not lie under "C:\Games". No file system is consulted,
 * and ".." stays an ordinary name.
 */
#include "base/text/folder_prefix.hpp"

#include <algorithm>
#include <cstddef>

#include "base/text/ascii.hpp"

namespace orvex::text {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// "c:/Games//x/." gives {"C:", "\", "Games", "x"}.
std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> out;
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') {
    const char letter = path[0] >= 'a' ? static_cast<char>(path[0] - 'a' + 'A') : path[0];
    out.push_back(std::string{letter, ':'});
    path.remove_prefix(2);
  }
  // The root is a component of its own, which keeps "C:x" apart from "C:\x".
  if (!path.empty() && is_separator(path.front())) out.emplace_back("\\");
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && is_separator(path[i])) ++i;
    std::size_t end = i;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view name = path.substr(i, end - i);
    if (!name.empty() && name != ".") out.emplace_back(name);
    i = end;
  }
  return out;
}

bool path_begins_with(std::string_view path, std::string_view folder) {
  const std::vector<std::string> base = path_components(folder);
  if (base.empty()) return false;
  const std::vector<std::string> whole = path_components(path);
  if (base.size() > whole.size()) return false;
  return std::equal(base.begin(), base.end(), whole.begin());
}

}  // namespace orvex::text
