#include "base/text/split.hpp"

namespace orvex::text {

namespace {

template <class IsSeparator>
std::vector<std::string_view> split_at(std::string_view text, IsSeparator is_separator, EmptyParts empty) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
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

std::vector<std::string_view> split_ascii_blanks(std::string_view text, AsciiBlanks set) {
  return split_at(text, [set](char c) { return is_ascii_blank(c, set); }, EmptyParts::drop);
}

}  // namespace orvex::text
