// A child program whose two output streams go to a log file, for the tests that run a part of
// themselves in a process of its own (this program again, one of its disabled tests).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace orvex::test {

// The path of this program's own executable.
inline std::string own_executable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// Starts `args` (the program, looked up on PATH when it holds no "/", then its arguments) with this
// process's environment plus `settings` ("NAME=value"), both streams written to `log`. Answers
// the child's pid, or the system's text.
inline std::expected<pid_t, std::string> spawn_logged(std::vector<std::string> args, std::vector<std::string> settings,
                                                      const std::filesystem::path& log) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  for (auto& s : settings) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = 0;
  const int rc = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  return child;
}

}  // namespace orvex::test
