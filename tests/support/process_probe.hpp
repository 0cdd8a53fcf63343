// Whether a process runs no more, as /proc shows it: for the tests that wait for a child, a
// grandchild or a game to end; and a pid that names no process, for the tests of stale locks.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace orvex::test {

// The state letter of a process's or thread's stat file ('\0' when it is gone).
inline char stat_state(const std::filesystem::path& stat_file) {
  std::ifstream in(stat_file);
  std::string stat;
  if (!std::getline(in, stat)) return '\0';
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '\0' : stat[close + 2];
}

// Whether `pid` has ended: gone, or a zombie nobody has reaped yet, every one of its threads ended
// (a leader that exited while other threads run is not the end).
inline bool process_ended(pid_t pid) {
  const std::filesystem::path proc = std::filesystem::path("/proc") / std::to_string(pid);
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(proc / "task", error)) {
    const char state = stat_state(task.path() / "stat");
    if (state != 'Z' && state != 'X' && state != '\0') return false;
  }
  return true;
}

// A pid that no process has now: a child that has ended and been reaped.
inline std::uint32_t dead_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return static_cast<std::uint32_t>(child);
}

}  // namespace orvex::test
