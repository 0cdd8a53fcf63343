#include "app/update/version_rules.hpp"

#include <algorithm>

#include "base/text/unicode_trim.hpp"
#include "game/launch/launch_gate.hpp"

namespace orvex::update {

std::optional<std::vector<std::uint64_t>> parse_version(std::string_view text) {
  // The launch gate reads versions with the same rule; one parser keeps them in agreement.
  return launch::parse_version_parts(text);
}

VersionOrder compare_versions(std::string_view a, std::string_view b) {
  const auto left = parse_version(a);
  if (!left) return VersionOrder::Unparseable;
  const auto right = parse_version(b);
  if (!right) return VersionOrder::Unparseable;
  const std::size_t length = std::max(left->size(), right->size());
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint64_t x = i < left->size() ? (*left)[i] : 0;
    const std::uint64_t y = i < right->size() ? (*right)[i] : 0;
    if (x != y) return x > y ? VersionOrder::Greater : VersionOrder::Less;
  }
  return VersionOrder::Equal;
}

bool is_newer_version(std::string_view offered, std::string_view current) {
  const VersionOrder order = compare_versions(offered, current);
  if (order != VersionOrder::Unparseable) return order == VersionOrder::Greater;
  return offered != current;
}

std::string max_version(std::string_view a, std::string_view b) {
  const std::string_view x = text::trim_unicode_whitespace(a);
  const std::string_view y = text::trim_unicode_whitespace(b);
  if (x.empty()) return std::string(y);
  if (y.empty()) return std::string(x);
  return std::string(compare_versions(x, y) == VersionOrder::Less ? y : x);
}

bool passes_version_floor(std::string_view proposed, const std::optional<std::string>& floor) {
  if (!floor) return true;
  const std::string_view bar = text::trim_unicode_whitespace(*floor);
  if (bar.empty()) return true;
  const VersionOrder order = compare_versions(text::trim_unicode_whitespace(proposed), bar);
  return order == VersionOrder::Greater || order == VersionOrder::Unparseable;
}

}  // namespace orvex::update
