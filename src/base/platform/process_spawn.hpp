// Starting programs without a terminal, each in a session of its own and with none of the
// launcher's descriptors: helpers (stdin, stdout and stderr on /dev/null; a name without "/" is
// looked up on PATH, so that tests can put a stand-in first) and the game (its output in a log, its
// own folder and environment, the program run by its path alone).
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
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
  // Blocks until it has ended, and leaves it unwaited: its pid cannot name another process until
  // wait() reaps it, so an owner can reap it under the lock that guards who may signal that pid.
  std::expected<void, std::string> wait_until_ended() const;

 private:
  pid_t pid_;
};

// Whether `pid` is a child of ours still running: one that has ended but is not waited for yet, or
// a pid that is no child of ours, answers false. The child is left unwaited either way, so while it
// is a child its pid (and its group's) cannot be reused.
bool child_still_running(pid_t pid);

// SIGKILL to the whole process group led by `pid`; true when the signal was sent.
bool kill_process_group(pid_t pid);

// Starts `program` with `args` (argv[1..]); the error is the system's text, e.g. "No such file or
// directory (os error 2)" when the program is not found.
std::expected<ChildProcess, std::string> start_detached(std::string_view program, const std::vector<std::string>& args);

// start_detached, then waits for the end: the exit code.
std::expected<int, std::string> run_detached(std::string_view program, const std::vector<std::string>& args);

// A program that outlives the launcher: its own session (no terminal, not in the launcher's process
// group, no signal when the launcher ends), no blocked signal and every handler at its default.
struct SessionProcessSpec {
  // Run as given, never looked up on PATH; a relative path is taken from our working directory.
  std::filesystem::path program;
  std::vector<std::string> args;  // argv[1..]
  std::filesystem::path working_dir;
  // "NAME=value" entries, handed to the child as they lie in the caller's strings: no copy of a
  // value is left behind, so the caller can wipe a secret among them once the start returned.
  const std::vector<std::string>* environment = nullptr;
  // Put on the child's standard output and error; stdin is /dev/null, and no other descriptor of
  // ours reaches the child, these two included.
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// The error is the system's text ("No such file or directory (os error 2)" for a missing program
// or working folder).
std::expected<ChildProcess, std::string> start_session_process(const SessionProcessSpec& spec);

}  // namespace orvex::platform
