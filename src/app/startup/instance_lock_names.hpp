// Whether a running process is the launcher named in a lock: executable names compared without
// letter case or ".exe", allowing for a process name the system cut short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvex::startup {

// The system keeps at most this many bytes of a process name (comm).
inline constexpr std::size_t kProcessNamePrefixLength = 15;

// ASCII letters lowered (other bytes unchanged), then a final ".exe" removed.
std::string normalize_exe_name(std::string_view name);

// Equal after normalising, or the process-side name is at least 15 bytes and begins the
// lock-side one.
bool same_executable_name(std::string_view process_name, std::string_view lock_name);

}  // namespace orvex::startup
