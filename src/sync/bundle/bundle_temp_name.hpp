// Where an entry is written before it is checked: beside its destination, so that the final rename
// stays within one folder.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace orvex::bundle {

inline constexpr std::string_view kBundleTempSuffix = ".bundletmp";

// The destination's file name followed by ".bundletmp", in the destination's folder; "entry" stands
// in for a name that is missing or not UTF-8. `relative` is the entry's path under the staging
// folder and `served` what this extraction already put in place: while the name is a served file,
// or a folder of one, the suffix is repeated, since truncating it would destroy a verified file
// that the caller counts as delivered.
std::filesystem::path bundle_temp_path(const std::filesystem::path& destination, std::string_view relative,
                                       const std::set<std::string>& served);

}  // namespace orvex::bundle
