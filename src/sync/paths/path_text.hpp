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

// Whether `relative` holds a byte below 0x20. A manifest or archive path with one is refused as a
// traversal: the system would read the name only up to a NUL, and no file of a pack has a control
// character in its name.
bool has_control_byte(std::string_view relative);

// The one rule for a manifest or archive path joined under a folder, over its normalised text: no
// leading "/", no ".." segment, no control byte. The joins go on to check where the path leads on
// disk; this only says whether its text may be joined at all.
bool is_safe_relative(std::string_view normalized);

// Whether `candidate` begins with every component of `root` (a path equal to the root counts).
bool lies_under(const std::filesystem::path& candidate, const std::filesystem::path& root);

// Whether something is at `path`, a dangling link included: such a link is met as existing, so that
// its canonicalisation fails instead of the walk stepping over it to a parent inside the root. A
// path holding a NUL names nothing and is never looked at.
bool entry_exists(const std::filesystem::path& path);

// The nearest strict ancestor of `path` that exists (so one without a NUL), or nothing when the
// walk runs out.
std::optional<std::filesystem::path> nearest_existing_ancestor(const std::filesystem::path& path);

}  // namespace orvex::paths
