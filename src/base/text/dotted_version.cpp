/*
 * Reads a version text into numbers and orders two such lists; the numbers are compared as
 * integers, so part 10 ranks above part 9.
 */
#include "base/text/dotted_version.hpp"

#include <algorithm>

#include "base/text/decimal.hpp"
#include "base/text/split.hpp"

namespace orvex::text {

std::optional<std::vector<std::uint64_t>> parse_dotted_version(std::string_view text) {
  text = text.substr(0, text.find_first_of("+-"));
  std::vector<std::uint64_t> parts;
  // An empty text still splits into one empty part, which parse_decimal refuses, so a successful
  // result holds at least one number.
  for (const auto part : split(text, '.')) {
    const auto value = parse_decimal(part);
    if (!value) return std::nullopt;
    parts.push_back(*value);
  }
  return parts;
}

std::strong_ordering compare_dotted_versions(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b) {
  const std::size_t length = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint64_t x = i < a.size() ? a[i] : 0;
    const std::uint64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x <=> y;
  }
  return std::strong_ordering::equal;
}

}  // namespace orvex::text
