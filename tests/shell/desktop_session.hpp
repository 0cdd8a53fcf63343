// A private desktop for the tests that drive real processes: an X display of its own (Xvfb,
// optionally with openbox), a message bus of its own and private home, data and runtime folders, so
// that tests running at once share nothing. Windows are inspected with xdotool, xwininfo and xprop.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/bounded_wait.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace orvex::shell::testing {

using Env = std::map<std::string, std::string>;

// The launcher under test: CTest names the build folder; run by hand, the binary sits one folder
// above the test program.
inline std::filesystem::path launcher_binary() {
  if (const char* dir = std::getenv("ORVEX_TEST_BINARY_DIR")) return std::filesystem::path(dir) / "orvex-ulmar-launcher";
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "orvex-ulmar-launcher";
}

// Polls `done` every 50 ms until it holds or `limit` passes; `tick` runs between polls.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                       const std::function<void()>& tick = {}) {
  return test::reached_within(
      [&] {
        if (done()) return true;
        if (tick) tick();
        return false;
      },
      limit, std::chrono::milliseconds(50));
}

// The sanitizer settings of this test program (its suppressions among them), for its children: a
// child started with a clean environment would otherwise report, and fail on, what they suppress.
inline Env with_sanitizer_settings(Env env) {
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name); value && !env.contains(name)) env[name] = value;
  return env;
}

inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_text(const std::filesystem::path& path, const std::string& text,
                       std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write) {
  std::ofstream(path, std::ios::binary) << text;
  std::filesystem::permissions(path, perms);
}

// A child process, killed (SIGKILL) if still running when this goes. It gets exactly `env`, plus the
// sanitizer settings.
class Child {
 public:
  Child() = default;
  // Standard output goes to `output`, and standard error too unless `errors` names another file.
  Child(const std::vector<std::string>& argv, const Env& env, const std::filesystem::path& output = "/dev/null",
        const std::filesystem::path& errors = {}) {
    std::vector<std::string> env_text;
    for (const auto& [k, v] : with_sanitizer_settings(env)) env_text.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (errors.empty())
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
      posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}
  Child& operator=(Child&& other) noexcept {
    std::swap(pid_, other.pid_);
    std::swap(status_, other.status_);
    return *this;
  }
  ~Child() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  bool running() {
    poll();
    return pid_ > 0 && !status_;
  }
  // The exit code once it has ended by itself (128 + n for a signal).
  std::optional<int> exit_code() {
    poll();
    if (!status_) return std::nullopt;
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
  }
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return std::nullopt;
    wait_until([&] { return exit_code().has_value(); }, limit);
    return exit_code();
  }
  void signal(int number) {
    if (running()) ::kill(pid_, number);
  }

 private:
  void poll() {
    if (pid_ <= 0 || status_) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a command to its end and answers its exit code, standard output and standard error apart: a
// tool's warnings must not mix with what is parsed.
struct CommandResult {
  int code = -1;
  std::string out;
  std::string err;
};

inline CommandResult run_command(const std::vector<std::string>& argv, const Env& env) {
  char out_path[] = "/tmp/orvex-cmd-XXXXXX";
  char err_path[] = "/tmp/orvex-cmd-XXXXXX";
  ::close(::mkstemp(out_path));
  ::close(::mkstemp(err_path));
  CommandResult result;
  {
    Child child(argv, env, out_path, err_path);
    result.code = child.wait_exit(std::chrono::seconds(30)).value_or(-1);
  }
  result.out = read_text(out_path);
  result.err = read_text(err_path);
  ::unlink(out_path);
  ::unlink(err_path);
  return result;
}

// An Xvfb display of 1920 x 1080 x 24 of our own, with openbox when asked.
class Display {
 public:
  explicit Display(bool window_manager) {
    // A display number of our own choosing, spread by process id, rather than Xvfb's lowest free
    // one, which every server started at the same moment by tests running at once competes for. A
    // number that is taken makes Xvfb end at once; the next one is tried.
    const int first = 100 + int(::getpid() % 10000) * 3;
    for (int number = first; number < first + 30 && name_.empty(); ++number) start_xvfb(number);
    if (name_.empty()) return;
    if (window_manager) {
      wm_ = Child({"openbox", "--sm-disable"}, base_env());
      // openbox is ready once it owns the EWMH check window.
      wm_ready_ = wait_until(
          [&] {
            return run_command({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, base_env()).out.find("window id") !=
                       std::string::npos ||
                   !wm_.running();
          },
          std::chrono::seconds(20)) &&
                  wm_.running();
    }
  }
  ~Display() {
    wm_ = Child();
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      ::waitpid(xvfb_, nullptr, 0);
    }
  }

  bool ok() const { return !name_.empty(); }
  // Whether the window manager, when one was asked for, came up.
  bool wm_ok() const { return wm_ready_; }
  const std::string& name() const { return name_; }
  Env base_env() const {
    Env env{{"DISPLAY", name_}, {"PATH", "/usr/local/bin:/usr/bin:/bin"}};
    return env;
  }

 private:
  // Starts Xvfb on display `number`; sets `name_` once it listens.
  void start_xvfb(int number) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    std::vector<std::string> argv{"Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(pipe_fds[1]),
                                  "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                                  // By default the server resets when its last client goes, and drops
                                  // a connection that arrives meanwhile: a probe's xprop ending just
                                  // as openbox or the launcher connects would lose them the display.
                                  "-noreset"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    // Xvfb writes the number once it listens; it ends without a word when the display is taken.
    std::string written;
    char c;
    while (spawned && ::read(pipe_fds[0], &c, 1) == 1 && c != '\n') written += c;
    ::close(pipe_fds[0]);
    if (!spawned) return;
    if (written.empty()) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      return;
    }
    xvfb_ = pid;
    name_ = ":" + written;
  }

  pid_t xvfb_ = -1;
  std::string name_;
  Child wm_;
  bool wm_ready_ = true;
};

// A message bus of our own on a Unix socket, with no service activation: nothing but the processes
// of one test ever joins it.
class PrivateBus {
 public:
  explicit PrivateBus(const std::filesystem::path& dir) {
    const auto socket = dir / "bus";
    const auto config = dir / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:path="
                          << socket.string()
                          << "</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    const auto output = dir / "bus-output.txt";
    daemon_ = Child({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address"},
                    {{"PATH", "/usr/local/bin:/usr/bin:/bin"}}, output);
    // The address is printed once the bus listens.
    if (wait_until([&] { return read_text(output).find("unix:") != std::string::npos || !daemon_.running(); },
                   std::chrono::seconds(20)) &&
        daemon_.running())
      address_ = "unix:path=" + socket.string();
    else
      failure_ = read_text(output);
  }

  bool ok() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  const std::string& failure() const { return failure_; }

 private:
  Child daemon_;
  std::string address_;
  std::string failure_;
};

// One user's desktop session: a display, a bus, private home, data and runtime folders, and the
// environment a launcher started in it gets. Members go in reverse: the bus, the display, the folder.
struct DesktopSession {
  test::TempDir tmp;
  Display display;
  PrivateBus bus{tmp.path()};
  Env env;

  explicit DesktopSession(bool window_manager = true) : display(window_manager) {
    for (const char* dir : {"data", "home", "run"}) std::filesystem::create_directories(tmp / dir);
    std::filesystem::permissions(tmp / "run", std::filesystem::perms::owner_all);
    env = display.base_env();
    env["XDG_DATA_HOME"] = (tmp / "data").string();
    env["XDG_RUNTIME_DIR"] = (tmp / "run").string();
    env["HOME"] = (tmp / "home").string();
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    // The private bus has no accessibility service to offer.
    env["NO_AT_BRIDGE"] = "1";
    env["NO_COLOR"] = "1";
    env["ORVEX_LOG"] = "debug";
  }

  // Whether the display and the bus are up; else why not.
  std::string failure() const {
    if (!display.ok()) return "Xvfb did not start";
    if (!display.wm_ok()) return "openbox did not start on " + display.name();
    if (!bus.ok()) return "dbus-daemon did not start: " + bus.failure();
    return "";
  }

  Child launch(const std::vector<std::string>& extra = {}, const Env& more = {}) const {
    std::vector<std::string> argv{launcher_binary().string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Env e = env;
    for (const auto& [k, v] : more) e[k] = v;
    return Child(argv, e, tmp / "launcher-output.txt");
  }

  std::string log() const { return read_text(tmp / "data" / "fr.vesk-lorn.orvex-ulmar" / "logs" / "launcher.log"); }
  std::string output() const { return read_text(tmp / "launcher-output.txt"); }
  // Waits until nothing of the start-up can show window `main` any more: the page has shown it
  // twice (once it runs, again once its stores are ready), the fallback has asked, and the
  // launcher's loop has run what they queued.
  // The barrier is a message on the single-instance socket that the loop reads and refuses: the
  // turn of the loop that logs the refusal also runs every idle queued before the message came, and
  // a request sent after that line (a close) is dealt with in a later turn. Answers what went
  // wrong, or "".
  // The limit leaves room for a machine many times over-committed, where the page alone has been
  // seen to take a minute from the window's first show to its own.
  std::string wait_start_up_shows() const {
    using namespace std::chrono_literals;
    if (!wait_until(
            [&] {
              const std::string text = log();
              return count(text, "page show") >= 2 &&
                     text.find("start-up fallback asked window main to show") != std::string::npos;
            },
            180s))
      return "the page (twice) or the start-up fallback never asked to show window main\n" + log();
    const size_t refused = count(log(), "second launch not understood");
    if (!send_unreadable_launch()) return "no single-instance socket to send to";
    if (!wait_until([&] { return count(log(), "second launch not understood") > refused; }, 30s))
      return "the launcher never read the message on its socket\n" + log();
    return "";
  }

  // Everything the session's processes said, for a failure's message.
  std::string diagnostics() const {
    return "launcher output:\n" + output() + "\nlauncher log:\n" + log() + "\nbus:\n" + read_text(tmp / "bus-output.txt");
  }

 private:
  static size_t count(const std::string& text, std::string_view line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
  }

  // Hands the launcher's single-instance socket (the one socket in the runtime folder) a message it
  // cannot read.
  bool send_unreadable_launch() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(tmp / "run", error)) {
      if (!entry.is_socket()) continue;
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, entry.path().c_str(), sizeof(address.sun_path) - 1);
      const bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                        ::write(fd, "?", 1) == 1 && ::shutdown(fd, SHUT_WR) == 0;
      ::close(fd);
      return sent;
    }
    return false;
  }
};

struct Geometry {
  bool viewable = false;
  int x = 0, y = 0, width = 0, height = 0;
};

// The launcher's window `main` on `display`: its title and the launcher's pid find it.
class WindowProbe {
 public:
  static constexpr std::string_view kMainTitle = "Orvex Ulmar Launcher";

  WindowProbe(Env env) : env_(std::move(env)) {}

  std::optional<std::string> find(pid_t pid) const {
    // The launcher's windows, then the one of window `main`'s size and title. Its other windows
    // are GTK's group leader (10 x 10) and, without a panel, the tray's fallback icon: its first
    // window lives briefly at GTK's default 200 x 200 under the application's name, which is also
    // window `main`'s title. Window `main` is never narrower than its minimum of 1100.
    auto found = run_command({"xdotool", "search", "--all", "--pid", std::to_string(pid)}, env_);
    // What this search saw, for a failure's message.
    last_search_ = "xdotool answered " + std::to_string(found.code) + ": [" + found.out + "] " + found.err;
    std::istringstream lines(found.out);
    std::string id;
    while (std::getline(lines, id)) {
      if (id.empty()) continue;
      const auto info = run_command({"xwininfo", "-id", id}, env_);
      const Geometry g = parse_geometry(info.out);
      last_search_ += "\n  " + id + ": " + std::to_string(g.width) + "x" + std::to_string(g.height) +
                      " (xwininfo " + std::to_string(info.code) + ") " + info.err;
      if (g.width < 1000) continue;
      const std::string name = title(id);
      last_search_ += " \"" + name + "\"";
      if (name == kMainTitle) return id;
    }
    return std::nullopt;
  }

  // What the display holds, for a failure's message.
  std::string describe(pid_t pid) const {
    return "last search: " + last_search_ + "\nwindows of " + std::to_string(pid) + ":\n" +
           run_command({"xdotool", "search", "--all", "--pid", std::to_string(pid)}, env_).out +
           "window tree:\n" + run_command({"xwininfo", "-root", "-tree"}, env_).out;
  }

  Geometry geometry(const std::string& id) const { return parse_geometry(run_command({"xwininfo", "-id", id}, env_).out); }

  // A tooltip of the launcher's that is on screen now (the web view shows the title of a hovered
  // element in one).
  std::optional<std::string> shown_tooltip(pid_t pid) const {
    std::istringstream lines(run_command({"xdotool", "search", "--all", "--pid", std::to_string(pid)}, env_).out);
    std::string id;
    while (std::getline(lines, id)) {
      if (id.empty()) continue;
      const auto type = run_command({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"}, env_).out;
      if (type.find("_NET_WM_WINDOW_TYPE_TOOLTIP") != std::string::npos && geometry(id).viewable) return id;
    }
    return std::nullopt;
  }

  static Geometry parse_geometry(const std::string& info) {
    Geometry g;
    g.viewable = info.find("Map State: IsViewable") != std::string::npos;
    g.x = field(info, "Absolute upper-left X:");
    g.y = field(info, "Absolute upper-left Y:");
    g.width = field(info, "Width:");
    g.height = field(info, "Height:");
    return g;
  }

  std::string title(const std::string& id) const {
    auto out = run_command({"xdotool", "getwindowname", id}, env_).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

  // "program specified minimum size: W by H" of WM_NORMAL_HINTS.
  std::pair<int, int> min_size(const std::string& id) const {
    auto hints = run_command({"xprop", "-id", id, "WM_NORMAL_HINTS"}, env_).out;
    const std::string key = "minimum size: ";
    auto at = hints.find(key);
    if (at == std::string::npos) return {0, 0};
    std::istringstream in(hints.substr(at + key.size()));
    int w = 0, h = 0;
    std::string by;
    in >> w >> by >> h;
    return {w, h};
  }

  std::string active_window() const {
    auto out = run_command({"xdotool", "getactivewindow"}, env_).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

  int xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv, env_).code;
  }
  int wmctrl(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"wmctrl"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv, env_).code;
  }

 private:
  static int field(const std::string& text, const std::string& key) {
    auto at = text.find(key);
    if (at == std::string::npos) return -1;
    return std::atoi(text.c_str() + at + key.size());
  }

  Env env_;
  mutable std::string last_search_;
};

// Asks the window manager to close window `main`, again until the launcher logs that the request
// reached it: a close asked while the window manager is still dealing with the window's last show
// can be dropped before it gets to the launcher (seen on two cores under load). The launcher's own
// line tells such a request from one the launcher got and ignored, which the caller then sees as a
// window that stays visible. Answers what went wrong, or "".
inline std::string request_close(const DesktopSession& session, const WindowProbe& probe, const std::string& window) {
  using namespace std::chrono_literals;
  constexpr std::string_view kLine = "window main close requested";
  auto requests = [&] {
    const std::string text = session.log();
    size_t n = 0;
    for (size_t at = text.find(kLine); at != std::string::npos; at = text.find(kLine, at + kLine.size())) ++n;
    return n;
  };
  const size_t before = requests();
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (const int code = probe.wmctrl({"-i", "-c", window}); code != 0) {
      return "wmctrl -c answered " + std::to_string(code);
    }
    if (wait_until([&] { return requests() > before; }, 10s)) return "";
  }
  return "no close request reached the launcher in five tries\n" + session.diagnostics();
}

}  // namespace orvex::shell::testing
