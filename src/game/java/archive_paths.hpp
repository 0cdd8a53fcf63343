// Where an archive's entries may land, and the names next to a runtime's folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvex::java {

// `relative` under `destination`, with Windows' component rules on every platform ("/" and "\"
// both separate; a root, a drive or network prefix, or ".." refuses the whole path). None when
// refused.
std::optional<std::filesystem::path> archive_safe_join(const std::filesystem::path& destination,
                                                       std::string_view relative);

// A vendor's archive holds one top folder ("jdk-21.0.5+11/"): everything up to and including the
// first "/" goes. A name without "/" is kept whole.
std::string drop_top_folder(std::string_view name);

// The target's parent joined with `name`; the target itself joined with it when it has no parent.
std::filesystem::path sibling_path(const std::filesystem::path& target, std::string_view name);

}  // namespace orvex::java
