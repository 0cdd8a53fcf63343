// What the launcher asks about processes: is a pid alive, which program and name it has (/proc).
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>

namespace orvex::platform {

// The running launcher's own executable.
std::expected<std::filesystem::path, std::string> executable_path();

// Whether a process with this pid exists (one we may not signal counts as alive).
// Pids of zero and below never name one process and answer false.
bool process_alive(pid_t pid);

// The executable of a process (/proc/<pid>/exe).
std::expected<std::filesystem::path, std::string> process_exe_path(pid_t pid);

// The short name of a process (/proc/<pid>/comm, without the line end).
std::expected<std::string, std::string> process_name(pid_t pid);

}  // namespace orvex::platform
