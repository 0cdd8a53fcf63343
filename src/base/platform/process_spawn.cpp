/*
 * Starts children with posix_spawn and hands each back as a ChildProcess, which carries the duty
 * to reap it. Both starters go the same way: the argument list, file actions for descriptors 0 to
 * 2, closing from 3 on, attributes with a new session, then the spawn. A positive pid_ is a child
 * still to be reaped, while -1 means it was waited for or moved away. Checks that must leave the
 * child unreaped use waitid with WNOWAIT, which keeps the exit status for wait().
 */
#include "base/platform/process_spawn.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <system_error>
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
  // Dropping a handle that was not waited for blocks until the child ends.
  if (pid_ > 0) (void)wait_for(pid_);
}

std::expected<int, std::string> ChildProcess::wait() {
  if (pid_ <= 0) return std::unexpected(os_error_text(ECHILD));
  // The pid is given up before the wait, so neither a second wait() nor the destructor can wait on
  // a number that may by then belong to another process.
  auto code = wait_for(std::exchange(pid_, -1));
  return code;
}

bool child_still_running(pid_t pid) {
  if (pid <= 0) return false;
  // Zeroed because waitid with WNOHANG also succeeds when nothing has ended; si_pid left at 0 is
  // then the sign of a running child.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return false;
  }
  return info.si_pid == 0;
}

// The negative number addresses the group, and pid 0 is refused because kill would take it as the
// caller's own group. Children started here lead a group, since POSIX_SPAWN_SETSID makes them
// session leaders.
bool kill_process_group(pid_t pid) { return pid > 0 && ::kill(-pid, SIGKILL) == 0; }

std::expected<void, std::string> ChildProcess::wait_until_ended() const {
  if (pid_ <= 0) return std::unexpected(os_error_text(ECHILD));
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  return {};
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
  // The spawn calls return the error number instead of setting errno, so the text is made from rc.
  if (int rc = ::posix_spawnp(&pid, argv.program().c_str(), &files.actions, &attributes.attributes, argv.get(), environ);
      rc != 0) {
    return std::unexpected(os_error_text(rc));
  }
  return ChildProcess(pid);
}

std::expected<ChildProcess, std::string> start_session_process(const SessionProcessSpec& spec) {
  if (spec.program.empty() || spec.environment == nullptr) return std::unexpected(os_error_text(ENOENT));
  // Made absolute here: the child changes folder before it runs the program.
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::absolute(spec.program, ec);
  if (ec) return std::unexpected(os_error_text(ec));
  const SpawnArgv argv{program.string(), spec.args};

  std::vector<char*> envp;
  // One slot more than the entries, for the null pointer that ends the list.
  envp.reserve(spec.environment->size() + 1);
  for (const std::string& entry : *spec.environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  FileActions files;
  int rc = posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 leaves the copies on 1 and 2 without close-on-exec; the originals stay close-on-exec and
  // closefrom takes whatever else is open from 3 on.
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&files.actions, spec.stdout_fd, 1);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&files.actions, spec.stderr_fd, 2);
  // File actions run in the order they were added, so this must follow the two dup2 actions, whose
  // source descriptors it closes.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&files.actions, 3);
  if (rc == 0) rc = posix_spawn_file_actions_addchdir_np(&files.actions, spec.working_dir.c_str());
  if (rc != 0) return std::unexpected(os_error_text(rc));

  SpawnAttributes attributes;
  if (rc = reset_child_signals(attributes, POSIX_SPAWN_SETSID); rc != 0) return std::unexpected(os_error_text(rc));

  pid_t pid = -1;
  rc = ::posix_spawn(&pid, argv.program().c_str(), &files.actions, &attributes.attributes, argv.get(), envp.data());
  if (rc != 0) return std::unexpected(os_error_text(rc));
  return ChildProcess(pid);
}

std::expected<int, std::string> run_detached(std::string_view program, const std::vector<std::string>& args) {
  auto child = ORVEX_TRY(start_detached(program, args));
  return child.wait();
}

}  // namespace orvex::platform
