#include "sync/modpack_state/pack_version.hpp"

#include <algorithm>

#include "base/text/decimal.hpp"
#include "base/text/split.hpp"

namespace orvex::modpack_state {

std::optional<std::vector<std::uint64_t>> parse_pack_version(std::string_view text) {
  text = text.substr(0, text.find('+'));
  text = text.substr(0, text.find('-'));
  std::vector<std::uint64_t> parts;
  for (const auto part : text::split(text, '.')) {
    const auto value = text::parse_decimal(part);
    if (!value) return std::nullopt;
    parts.push_back(*value);
  }
  return parts;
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
