// Modpack version texts: dot-separated decimal parts, build ("+…") and pre-release ("-…") suffixes
// ignored, missing parts counting as 0 (1.2 equals 1.2.0, 1.10 is above 1.9).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvex::modpack_state {

// None for any text that is not such a version (empty, a letter, an empty part, a sign, a part
// above 2^64 - 1).
std::optional<std::vector<std::uint64_t>> parse_pack_version(std::string_view text);

enum class PackVersionOrder { less, equal, greater, unparseable };

// `a` against `b`.
PackVersionOrder compare_pack_versions(std::string_view a, std::string_view b);

}  // namespace orvex::modpack_state
