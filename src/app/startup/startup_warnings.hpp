// Problems met while preparing the log folder, before the logger exists; written to the log right
// after its first line, in the order met.
#pragma once

#include <string>
#include <vector>

namespace orvex::startup {

using StartupWarnings = std::vector<std::string>;

}  // namespace orvex::startup
