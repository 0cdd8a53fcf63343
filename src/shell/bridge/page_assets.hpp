// The page's own origin: orvex://localhost/ serves the assets compiled into the executable.
#pragma once

#include <string_view>

namespace orvex::shell {

inline constexpr std::string_view kPageScheme = "orvex";
inline constexpr std::string_view kPageOrigin = "orvex://localhost";

}  // namespace orvex::shell
