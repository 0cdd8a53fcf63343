// Modpack version texts, read by the shared dotted-version rule: build ("+…") and pre-release ("-…")
// suffixes ignored, missing parts counting as 0 (1.2 equals 1.2.0, 1.10 is above 1.9).
#pragma once

#include <string_view>

namespace orvex::modpack_state {

enum class PackVersionOrder { less, equal, greater, unparseable };

// `a` against `b`; unparseable when either is not such a version (empty, a letter, an empty part,
// a sign, a part above 2^64 - 1).
PackVersionOrder compare_pack_versions(std::string_view a, std::string_view b);

}  // namespace orvex::modpack_state
