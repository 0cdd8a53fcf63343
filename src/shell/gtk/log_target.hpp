// Targets of the shell's log lines.
#pragma once

#include <string_view>

namespace orvex::shell {

// The setup step and the start-up write as the launcher library itself.
inline constexpr std::string_view kLauncherLogTarget = "orvex_ulmar_launcher_lib";
inline constexpr std::string_view kShellLogTarget = "orvex_ulmar_launcher_lib::shell";

}  // namespace orvex::shell
