#include "sync/modpack_state/pack_version.hpp"

#include <algorithm>
#include <charconv>

namespace orvex::modpack_state {

std::optional<std::vector<std::uint64_t>> parse_pack_version(std::string_view text) {
  text = text.substr(0, text.find('+'));
  text = text.substr(0, text.find('-'));
  std::vector<std::uint64_t> parts;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    parts.push_back(value);
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

PackVersionOrder compare_pack_versions(std::string_view a, std::string_view b) {
  const auto left = parse_pack_version(a);
  const auto right = parse_pack_version(b);
  if (!left || !right) return PackVersionOrder::unparseable;
  const std::size_t length = std::max(left->size(), right->size());
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint64_t l = i < left->size() ? (*left)[i] : 0;
    const std::uint64_t r = i < right->size() ? (*right)[i] : 0;
    if (l != r) return l < r ? PackVersionOrder::less : PackVersionOrder::greater;
  }
  return PackVersionOrder::equal;
}

}  // namespace orvex::modpack_state
