/*
 * Cuts texts into views without copying any characters, so the text must outlive the parts.
 * Splitting by character and by blanks share one loop, while lines have their own because of the
 * CR and final LF rules.
 */
#include "base/text/split.hpp"

namespace orvex::text {

namespace {

template <class IsSeparator>
std::vector<std::string_view> split_at(std::string_view text, IsSeparator is_separator, EmptyParts empty) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end, which acts as a closing separator and delivers the last part.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !is_separator(text[i])) continue;
    if (i > start || empty == EmptyParts::keep) parts.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

}  // namespace

std::vector<std::string_view> split(std::string_view text, char separator, EmptyParts empty) {
  return split_at(text, [separator](char c) { return c == separator; }, empty);
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    // Without an LF the CR stays: "a\r\nb\r" gives "a" and "b\r".
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

std::vector<std::string_view> split_ascii_blanks(std::string_view text, AsciiBlanks set) {
  return split_at(text, [set](char c) { return is_ascii_blank(c, set); }, EmptyParts::drop);
}

}  // namespace orvex::text
