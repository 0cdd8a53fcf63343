// Small pieces shared by the path guards: separator normalisation, segment checks, the
// component-wise "lies under" test and the walk to the nearest existing ancestor.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvex::paths {

// Every "\" byte turned into "/", nothing else changed.
std::string normalize_separators(std::string_view relative);

// Whether some "/"-separated segment of `normalized` is exactly "..".
bool has_parent_segment(std::string_view normalized);

// Whether `candidate` begins with every component of `root` (a path equal to the root counts).
bool lies_under(const std::filesystem::path& candidate, const std::filesystem::path& root);

// Whether something is at `path`, a dangling link included: such a link is met as existing, so that
// its canonicalisation fails instead of the walk stepping over it to a parent inside the root.
bool entry_exists(const std::filesystem::path& path);

// The nearest strict ancestor of `path` that exists, or nothing when the walk runs out.
std::optional<std::filesystem::path> nearest_existing_ancestor(const std::filesystem::path& path);

}  // namespace orvex::paths
