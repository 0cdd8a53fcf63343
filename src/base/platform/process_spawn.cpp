#include "base/platform/process_spawn.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "base/error/try.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/spawn_handles.hpp"

extern char** environ;

namespace orvex::platform {

namespace {

std::expected<int, std::string> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  return exit_code_of(status);
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0) (void)wait_for(pid_);
}

std::expected<int, std::string> ChildProcess::wait() {
  if (pid_ <= 0) return std::unexpected(os_error_text(ECHILD));
  auto code = wait_for(std::exchange(pid_, -1));
  return code;
}

std::expected<ChildProcess, std::string> start_detached(std::string_view program, const std::vector<std::string>& args) {
  const SpawnArgv argv{std::string(program), args};

  FileActions files;
  // A failure to set an action up is reported as the spawn's own result.
  for (int fd : {0, 1, 2}) {
    if (int rc = posix_spawn_file_actions_addopen(&files.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        rc != 0) {
      return std::unexpected(os_error_text(rc));
    }
  }
  if (int rc = posix_spawn_file_actions_addclosefrom_np(&files.actions, 3); rc != 0) {
    return std::unexpected(os_error_text(rc));
  }
  SpawnAttributes attributes;
  if (int rc = reset_child_signals(attributes, POSIX_SPAWN_SETSID); rc != 0) return std::unexpected(os_error_text(rc));

  pid_t pid = -1;
  if (int rc = ::posix_spawnp(&pid, argv.program().c_str(), &files.actions, &attributes.attributes, argv.get(), environ);
      rc != 0) {
    return std::unexpected(os_error_text(rc));
  }
  return ChildProcess(pid);
}

std::expected<int, std::string> run_detached(std::string_view program, const std::vector<std::string>& args) {
  auto child = ORVEX_TRY(start_detached(program, args));
  return child.wait();
}

}  // namespace orvex::platform
