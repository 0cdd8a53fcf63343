// How the launcher reads and orders version texts: dotted unsigned decimal parts, pre-release and
// build suffixes ignored. A text that breaks the rule has no order; each caller says what that means.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::update {

enum class VersionOrder { Less, Equal, Greater, Unparseable };

// The parts of a version (not trimmed): "2.1.0-beta+7" -> {2, 1, 0}; none for "v2", " 2", "2..1", "2.".
std::optional<std::vector<std::uint64_t>> parse_version(std::string_view text);

// a against b: Greater means a is the newer. Missing parts count as 0, so 1.2 equals 1.2.0.
VersionOrder compare_versions(std::string_view a, std::string_view b);

// Ordered: Greater. Unordered: whether the two texts differ at all, so an odd offer counts as new.
bool is_newer_version(std::string_view offered, std::string_view current);

// The greater of the two, both trimmed; an empty side yields the other, and `a` wins ties and
// unordered pairs.
std::string max_version(std::string_view a, std::string_view b);

// Whether `proposed` may be installed over `floor`: strictly above it, or unordered against it.
bool passes_version_floor(std::string_view proposed, const std::optional<std::string>& floor);

}  // namespace orvex::update
