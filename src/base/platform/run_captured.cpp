#include "base/platform/run_captured.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "base/error/try.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/spawn_handles.hpp"
#include "base/platform/unique_fd.hpp"

extern char** environ;

namespace orvex::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

std::expected<Pipe, std::string> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return exit_code_of(status);
}

// One captured stream: the first kCapturedStreamLimit bytes kept, the rest drained.
struct Stream {
  UniqueFd fd;
  std::string text;

  // Reads what is there now, in at most `rounds` reads; false once the writer side is closed.
  bool read_available(int rounds = 64) {
    std::array<char, 8192> buffer;
    while (rounds-- > 0) {
      ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
      if (n > 0) {
        std::size_t room = kCapturedStreamLimit - text.size();
        text.append(buffer.data(), std::min<std::size_t>(room, static_cast<std::size_t>(n)));
        continue;
      }
      if (n == 0) {
        fd.reset();
        return false;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return true;
      fd.reset();
      return false;
    }
    return true;
  }
};

// The child has ended when its pidfd turns readable; without pidfd support the loop checks every
// few milliseconds instead.
UniqueFd open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) return UniqueFd(static_cast<int>(fd));
#endif
  (void)pid;
  return UniqueFd();
}

bool has_exited(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the zombie in place: its pid, and so its group id, cannot be reused yet.
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid == pid;
}

// A started child and the read ends of its two streams.
struct StartedChild {
  pid_t pid = -1;
  std::array<Stream, 2> streams;  // standard output, standard error
};

// Set-up: the pipes, the file actions (stdin on /dev/null, nothing else inherited), a process
// group of its own with signals reset, and the spawn; the write ends are closed here.
std::expected<StartedChild, std::string> start_child(const SpawnArgv& argv) {
  auto out = ORVEX_TRY(make_pipe());
  auto err = ORVEX_TRY(make_pipe());

  FileActions files;
  int rc = posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&files.actions, out.write.get(), 1);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&files.actions, err.write.get(), 2);
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&files.actions, 3);
  if (rc != 0) return std::unexpected(os_error_text(rc));

  SpawnAttributes attributes;
  rc = reset_child_signals(attributes, POSIX_SPAWN_SETPGROUP);
  if (rc == 0) rc = posix_spawnattr_setpgroup(&attributes.attributes, 0);
  if (rc != 0) return std::unexpected(os_error_text(rc));

  pid_t pid = -1;
  if (argv.program().empty()) return std::unexpected(os_error_text(ENOENT));
  rc = ::posix_spawn(&pid, argv.program().c_str(), &files.actions, &attributes.attributes, argv.get(), environ);
  if (rc != 0) return std::unexpected(os_error_text(rc));
  out.write.reset();
  err.write.reset();

  StartedChild child{pid, {Stream{std::move(out.read), {}}, Stream{std::move(err.read), {}}}};
  for (Stream& s : child.streams) ::fcntl(s.fd.get(), F_SETFL, ::fcntl(s.fd.get(), F_GETFL) | O_NONBLOCK);
  return child;
}

// The poll loop: reads both streams until the child ends or the deadline passes; true when it passed.
bool read_until_exit(StartedChild& child, SteadyClock::time_point deadline) {
  UniqueFd pidfd = open_pidfd(child.pid);
  while (true) {
    const auto now = SteadyClock::now();
    if (now >= deadline) return true;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    for (Stream& s : child.streams) {
      if (s.fd) fds[count++] = pollfd{s.fd.get(), POLLIN, 0};
    }
    if (pidfd) {
      fds[count++] = pollfd{pidfd.get(), POLLIN, 0};
    } else if (wait > 10) {
      wait = 10;
    }
    int ready = ::poll(fds.data(), count, static_cast<int>(std::min<long long>(wait, 60'000)));
    if (ready < 0 && errno != EINTR) return false;
    for (Stream& s : child.streams) {
      if (s.fd) s.read_available();
    }
    if (has_exited(child.pid)) return false;
  }
}

// The group kill: whatever is left of the group goes (the child at the limit, and anything it left
// behind holding its streams), then the child is reaped; the unreaped child kept the group id from
// being reused meanwhile. What the group wrote before it ended is still read from the pipes.
void kill_group_and_reap(StartedChild& child, CapturedRun& run) {
  ::kill(-child.pid, SIGKILL);
  if (run.timed_out) {
    (void)reap(child.pid);
  } else {
    int code = reap(child.pid);
    if (code >= 0) run.exit_code = code;
  }
  for (Stream& s : child.streams) {
    if (s.fd) s.read_available();
  }
  run.standard_output = std::move(child.streams[0].text);
  run.standard_error = std::move(child.streams[1].text);
}

}  // namespace

std::expected<CapturedRun, std::string> run_captured(const std::filesystem::path& program,
                                                     const std::vector<std::string>& args,
                                                     std::chrono::milliseconds limit) {
  const SteadyClock::time_point deadline = SteadyClock::now() + limit;
  // posix_spawn (not spawnp) never searches PATH; a bare name is made explicit all the same.
  std::string name = program.string();
  if (!program.empty() && name.find('/') == std::string::npos) name = "./" + name;
  const SpawnArgv argv{std::move(name), args};

  auto child = ORVEX_TRY(start_child(argv));
  CapturedRun run;
  run.timed_out = read_until_exit(child, deadline);
  kill_group_and_reap(child, run);
  return run;
}

}  // namespace orvex::platform
