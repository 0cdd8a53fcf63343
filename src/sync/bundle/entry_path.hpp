// The rules an archive entry's path must pass before it is even looked up in the plan.
#pragma once

#include <string_view>

namespace orvex::bundle {

// Empty, absolute, holding "\" or a NUL byte, or with an empty, "." or ".." segment between "/": so "a//b",
// "./a", "a/" and "../x" are all hostile, while "a..b" and "..." are names like any other.
bool is_hostile_entry_path(std::string_view path);

}  // namespace orvex::bundle
