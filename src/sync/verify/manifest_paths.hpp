// The set of relative paths a list of manifest files covers, for stale and removal checks.
#pragma once

#include <span>
#include <string>
#include <unordered_set>

#include "sync/manifest/manifest_sections.hpp"

namespace orvex::verify {

using ManifestPathSet = std::unordered_set<std::string>;

// The normalised path ("\" as "/") of every file.
ManifestPathSet collect_manifest_paths(std::span<const records::ManifestFile> files);

}  // namespace orvex::verify
