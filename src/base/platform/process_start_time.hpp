// When a process started, from /proc: its start in clock ticks after boot (/proc/<pid>/stat) and
// the boot time (/proc/stat). Whole seconds of boot time make it exact to about a second.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <string>

namespace orvex::platform {

std::expected<std::chrono::system_clock::time_point, std::string> process_start_time(pid_t pid);

}  // namespace orvex::platform
