/*
 * Parses both texts and maps their three-way comparison onto the enum.
 */
#include "sync/modpack_state/pack_version.hpp"

#include "base/text/dotted_version.hpp"

namespace orvex::modpack_state {

PackVersionOrder compare_pack_versions(std::string_view a, std::string_view b) {
  const auto left = text::parse_dotted_version(a);
  const auto right = text::parse_dotted_version(b);
  // Both must parse, so two identical but malformed texts come out unparseable, not equal.
  if (!left || !right) return PackVersionOrder::unparseable;
  const std::strong_ordering order = text::compare_dotted_versions(*left, *right);
  if (order < 0) return PackVersionOrder::less;
  return order > 0 ? PackVersionOrder::greater : PackVersionOrder::equal;
}

}  // namespace orvex::modpack_state
