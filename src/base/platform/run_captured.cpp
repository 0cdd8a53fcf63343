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

}  // namespace

std::expected<CapturedRun, std::string> run_captured(const std::filesystem::path& program,
                                                     const std::vector<std::string>& args,
                                                     std::chrono::milliseconds limit) {
  const SteadyClock::time_point deadline = SteadyClock::now() + limit;
  // posix_spawn (not spawnp) never searches PATH; a bare name is made explicit all the same.
  std::string name = program.string();
  if (!program.empty() && name.find('/') == std::string::npos) name = "./" + name;
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  argv.reserve(copies.size() + 2);
  argv.push_back(name.data());
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  auto out = make_pipe();
  if (!out) return std::unexpected(out.error());
  auto err = make_pipe();
  if (!err) return std::unexpected(err.error());

  FileActions files;
  int rc = posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&files.actions, out->write.get(), 1);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&files.actions, err->write.get(), 2);
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&files.actions, 3);
  if (rc != 0) return std::unexpected(os_error_text(rc));

  SpawnAttributes attributes;
  rc = posix_spawnattr_setflags(&attributes.attributes,
                                POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (rc == 0) rc = posix_spawnattr_setpgroup(&attributes.attributes, 0);
  if (rc != 0) return std::unexpected(os_error_text(rc));
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes.attributes, &none);
  sigset_t all;
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigdefault(&attributes.attributes, &all);

  pid_t pid = -1;
  if (name.empty()) return std::unexpected(os_error_text(ENOENT));
  rc = ::posix_spawn(&pid, name.c_str(), &files.actions, &attributes.attributes, argv.data(), environ);
  if (rc != 0) return std::unexpected(os_error_text(rc));
  out->write.reset();
  err->write.reset();

  std::array<Stream, 2> streams{Stream{std::move(out->read), {}}, Stream{std::move(err->read), {}}};
  for (Stream& s : streams) ::fcntl(s.fd.get(), F_SETFL, ::fcntl(s.fd.get(), F_GETFL) | O_NONBLOCK);
  UniqueFd pidfd = open_pidfd(pid);

  CapturedRun run;
  bool exited = false;
  while (!exited) {
    const auto now = SteadyClock::now();
    if (now >= deadline) {
      run.timed_out = true;
      break;
    }
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    for (Stream& s : streams) {
      if (s.fd) fds[count++] = pollfd{s.fd.get(), POLLIN, 0};
    }
    if (pidfd) {
      fds[count++] = pollfd{pidfd.get(), POLLIN, 0};
    } else if (wait > 10) {
      wait = 10;
    }
    int ready = ::poll(fds.data(), count, static_cast<int>(std::min<long long>(wait, 60'000)));
    if (ready < 0 && errno != EINTR) break;
    for (Stream& s : streams) {
      if (s.fd) s.read_available();
    }
    exited = has_exited(pid);
  }

  // Whatever is left of the group goes: the child at the limit, and anything it left behind
  // holding its streams. The unreaped child keeps the group id from being reused meanwhile.
  ::kill(-pid, SIGKILL);
  if (run.timed_out) {
    (void)reap(pid);
  } else {
    int code = reap(pid);
    if (code >= 0) run.exit_code = code;
  }
  // What the group wrote before it ended is still in the pipes.
  for (Stream& s : streams) {
    if (s.fd) s.read_available();
  }
  run.standard_output = std::move(streams[0].text);
  run.standard_error = std::move(streams[1].text);
  return run;
}

}  // namespace orvex::platform
