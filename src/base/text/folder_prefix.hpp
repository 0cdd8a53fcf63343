// Whether a path lies under a folder, compared component by component over text, as the install
// rules ask: "\" and "/" both separate components, a drive letter ("C:") matches in either case,
// and every other component must match exactly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvex::text {

// The components of a path text: an upper-cased drive ("C:"), then "\" for a root, then the names;
// empty and "." components are dropped.
std::vector<std::string> path_components(std::string_view path);

// True when every component of `folder` begins `path`. A folder without any component (an empty
// text) contains nothing: an empty environment value must not make every path match.
bool path_begins_with(std::string_view path, std::string_view folder);

}  // namespace orvex::text
