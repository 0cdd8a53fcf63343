// Starting a helper program without a terminal: stdin, stdout and stderr on /dev/null, a session of
// its own, and none of the launcher's descriptors. A name without "/" is looked up on PATH, so that
// tests can put a stand-in first.
#pragma once

#include <sys/types.h>

#include <expected>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::platform {

// A started child, waited for at most once. Not copyable; a child still unwaited when the handle
// goes is reaped then, so no zombie is left behind.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // Its exit code; 128 + the signal number when a signal ended it.
  std::expected<int, std::string> wait();

 private:
  pid_t pid_;
};

// Starts `program` with `args` (argv[1..]); the error is the system's text, e.g. "No such file or
// directory (os error 2)" when the program is not found.
std::expected<ChildProcess, std::string> start_detached(std::string_view program, const std::vector<std::string>& args);

// start_detached, then waits for the end: the exit code.
std::expected<int, std::string> run_detached(std::string_view program, const std::vector<std::string>& args);

}  // namespace orvex::platform
