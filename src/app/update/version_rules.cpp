/*
 * Orders two version texts by parsing both and comparing their parts, then builds three decisions
 * on that one comparison. Parsing does not trim, so `max_version` and `passes_version_floor` trim
 * before they compare, while `is_newer_version` takes its texts as they come.
 */
#include "app/update/version_rules.hpp"

#include "base/text/dotted_version.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::update {

std::optional<std::vector<std::uint64_t>> parse_version(std::string_view text) {
  return text::parse_dotted_version(text);
}

VersionOrder compare_versions(std::string_view a, std::string_view b) {
  const auto left = parse_version(a);
  if (!left) return VersionOrder::Unparseable;
  const auto right = parse_version(b);
  if (!right) return VersionOrder::Unparseable;
  const std::strong_ordering order = text::compare_dotted_versions(*left, *right);
  if (order < 0) return VersionOrder::Less;
  return order > 0 ? VersionOrder::Greater : VersionOrder::Equal;
}

bool is_newer_version(std::string_view offered, std::string_view current) {
  const VersionOrder order = compare_versions(offered, current);
  if (order != VersionOrder::Unparseable) return order == VersionOrder::Greater;
  // With no order to go by, "nightly" against "2.1.0" counts as newer, and "nightly" against
  // itself does not.
  return offered != current;
}

std::string max_version(std::string_view a, std::string_view b) {
  const std::string_view x = text::trim_unicode_whitespace(a);
  const std::string_view y = text::trim_unicode_whitespace(b);
  if (x.empty()) return std::string(y);
  if (y.empty()) return std::string(x);
  // Only Less picks `y`, so "2.0" against "2.0.0" keeps the spelling of `a`.
  return std::string(compare_versions(x, y) == VersionOrder::Less ? y : x);
}

// No floor, or a blank one, lets everything through. Equal fails: with floor "2.1.0", "2.1" is
// refused and "2.1.1" passes.
bool passes_version_floor(std::string_view proposed, const std::optional<std::string>& floor) {
  if (!floor) return true;
  const std::string_view bar = text::trim_unicode_whitespace(*floor);
  if (bar.empty()) return true;
  const VersionOrder order = compare_versions(text::trim_unicode_whitespace(proposed), bar);
  return order == VersionOrder::Greater || order == VersionOrder::Unparseable;
}

}  // namespace orvex::update
