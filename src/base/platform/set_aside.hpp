// A damaged file the launcher owns, moved out of the way: the launcher starts that file anew, and
// the damaged one stays beside it for whoever wants to look at it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "base/platform/clock.hpp"

namespace orvex::platform {

// Renames `path` beside itself as "<name>.unreadable-<UTC stamp>", whatever it is: a file, a folder
// with all it holds, or a link, which is moved itself and never followed. Never over an earlier
// one: a later one in the same second is named "-2", "-3", and so on after the stamp. Answers the
// new path; the error is the operating system's text.
std::expected<std::filesystem::path, std::string> set_aside(const std::filesystem::path& path,
                                                            const Clock& clock = system_clock());

}  // namespace orvex::platform
