// Owned posix_spawn file actions, attributes and argument vector, the child's signal reset and the
// exit code of a wait status, for the platform's process starters.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

namespace orvex::platform {

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// Sets `flags` (the child's own session or process group) and asks for the child to start with no
// blocked signal and every handler at its default, whatever the launcher's threads use. 0, or the
// error number of the attribute that was refused.
inline int reset_child_signals(SpawnAttributes& attributes, short flags) {
  if (int rc = posix_spawnattr_setflags(&attributes.attributes,
                                        static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
      rc != 0) {
    return rc;
  }
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes.attributes, &none);
  sigset_t all;
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigdefault(&attributes.attributes, &all);
  return 0;
}

// argv as posix_spawn reads it: the program's name, the arguments, then the null end. Owns the texts.
class SpawnArgv {
 public:
  SpawnArgv(std::string name, const std::vector<std::string>& args) : texts_(args) {
    texts_.insert(texts_.begin(), std::move(name));
    pointers_.reserve(texts_.size() + 1);
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  SpawnArgv(const SpawnArgv&) = delete;
  SpawnArgv& operator=(const SpawnArgv&) = delete;

  const std::string& program() const { return texts_.front(); }
  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

// The exit code, or 128 + the signal that ended the process.
inline int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

}  // namespace orvex::platform
