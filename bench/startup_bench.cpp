// Whole-process start-up of the launcher: from exec to the page's first host call and to its stores
// ready, the memory (PSS) of the launcher and its web processes once started, and both times against
// a bare WebKitGTK view started beside it. Each run gets fresh data and runtime folders; the
// launcher's benchmarks share one Xvfb display; the bare view's own benchmark has one of its own.
// Both programs get one session bus of the benchmark's own, as every desktop session has: without
// one, GLib tries to start a bus for each client that asks (the tray, the accessibility bridge) by
// forking the program to run dbus-launch, a cost no player's start pays.
//
//   build/bench/bench/startup_bench [--benchmark_filter=AgainstBareView]   (launcher: ORVEX_LAUNCHER or ../orvex-ulmar-launcher)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path launcher_path() {
  if (const char* path = std::getenv("ORVEX_LAUNCHER")) return path;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "orvex-ulmar-launcher";
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keep_fd = -1) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  (void)keep_fd;
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// Starts `argv` (its arguments made for the write end of a pipe), a server that writes one line on
// that descriptor once it is ready. Its pid (-1 when it did not start) and that line.
std::pair<pid_t, std::string> start_server(const std::function<std::vector<std::string>(int)>& argv_for) {
  int fds[2];
  if (::pipe(fds) != 0) return {-1, {}};
  std::vector<std::string> argv = argv_for(fds[1]);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  char c;
  std::string line;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(fds[0]);
  return {pid, line};
}

// A private Xvfb display for the whole benchmark.
struct Xvfb {
  pid_t pid = -1;
  std::string display;
  Xvfb() {
    auto [started, number] = start_server([](int fd) {
      return std::vector<std::string>{"Xvfb",  "-displayfd", std::to_string(fd), "-screen", "0", "1920x1080x24",
                                      "-nolisten", "tcp", "-noreset"};
    });
    pid = started;
    if (!number.empty()) display = ":" + number;
  }
  ~Xvfb() { stop(pid); }
};

Xvfb& shared_display() {
  static Xvfb xvfb;
  return xvfb;
}

// A private session bus for the whole benchmark; no address when it did not start (then the
// programs run without one).
struct SessionBus {
  pid_t pid = -1;
  std::string address;
  SessionBus() {
    std::tie(pid, address) = start_server([](int fd) {
      return std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(fd)};
    });
  }
  ~SessionBus() { stop(pid); }
};

// DBUS_SESSION_BUS_ADDRESS=… for a program's environment, or nothing.
std::vector<std::string> session_bus_env() {
  static SessionBus bus;
  if (bus.address.empty()) return {};
  return {"DBUS_SESSION_BUS_ADDRESS=" + bus.address};
}

std::vector<pid_t> descendants(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> table;  // pid, parent
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent;
    rest >> state >> parent;
    table.emplace_back(std::stoi(name), parent);
  }
  std::vector<pid_t> found{root};
  for (std::size_t i = 0; i < found.size(); ++i)
    for (auto [pid, parent] : table)
      if (parent == found[i]) found.push_back(pid);
  return found;
}

// Proportional set size in KiB: shared libraries count once over all the processes.
long pss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

// True once `needle` stands `times` times in the log.
bool log_has(const fs::path& log, const std::string& needle, int times = 1) {
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  int found = 0;
  for (auto at = all.find(needle); at != std::string::npos; at = all.find(needle, at + needle.size()))
    if (++found >= times) return true;
  return false;
}

// Fresh data and runtime folders for one launcher start.
struct LauncherRun {
  fs::path root = fs::temp_directory_path() / ("orvex-bench-" + std::to_string(::getpid()));
  fs::path log = root / "data" / "fr.vesk-lorn.orvex-ulmar" / "logs" / "launcher.log";
  pid_t pid = -1;
  LauncherRun() {
    fs::remove_all(root);
    fs::create_directories(root / "data");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
  }
  ~LauncherRun() {
    stop(pid);
    // A web process may still be writing its last files in there: an error must not end the
    // benchmark from a destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// Seconds from exec to the page's first host call ("page script running") and to its second
// window show, once its stores are ready ("page show", twice); none when the page never got there.
struct StartMarks {
  double first_call = 0, stores_ready = 0;
};

std::optional<StartMarks> start_launcher(LauncherRun& run, const std::string& display) {
  std::vector<std::string> env{
      "DISPLAY=" + display, "XDG_DATA_HOME=" + (run.root / "data").string(),
      "XDG_RUNTIME_DIR=" + (run.root / "run").string(), "HOME=" + run.root.string(), "NO_COLOR=1",
      "ORVEX_LOG=info,orvex_ulmar_launcher_lib::shell=debug", "PATH=/usr/bin:/bin"};
  for (const std::string& bus : session_bus_env()) env.push_back(bus);
  StartMarks marks;
  const auto start = Clock::now();
  run.pid = spawn({launcher_path().string()}, env);
  while (Clock::now() - start < std::chrono::seconds(60)) {
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    if (marks.first_call == 0 && log_has(run.log, "page script running")) marks.first_call = now;
    if (marks.first_call != 0 && log_has(run.log, "page show", 2)) {
      marks.stores_ready = now;
      return marks;
    }
    if (::waitpid(run.pid, nullptr, WNOHANG) == run.pid) {
      run.pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

// exec -> the page's first host call, or -> its stores ready; then the memory once settled.
void startup_until(benchmark::State& state, bool stores_ready) {
  Xvfb& xvfb = shared_display();
  if (xvfb.display.empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  double host_mib = 0, web_mib = 0;
  int processes = 0;
  for (auto _ : state) {
    LauncherRun run;
    const auto marks = start_launcher(run, xvfb.display);
    if (!marks) {
      state.SkipWithError("the page's script never ran");
      return;
    }
    state.SetIterationTime(stores_ready ? marks->stores_ready : marks->first_call);

    // Memory once the start-up has settled.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto all = descendants(run.pid);
    host_mib = double(pss_kib(run.pid)) / 1024.0;
    web_mib = 0;
    for (std::size_t i = 1; i < all.size(); ++i) web_mib += double(pss_kib(all[i])) / 1024.0;
    processes = int(all.size());
  }
  state.counters["host_pss_MiB"] = host_mib;
  state.counters["web_pss_MiB"] = web_mib;
  state.counters["total_pss_MiB"] = host_mib + web_mib;
  state.counters["processes"] = processes;
}

void BM_StartupToPageScript(benchmark::State& state) { startup_until(state, false); }
void BM_StartupToStoresReady(benchmark::State& state) { startup_until(state, true); }

BENCHMARK(BM_StartupToStoresReady)
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StartupToPageScript)
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

// The same measure for a bare WebKitGTK view on the same display: what any page in a web view costs
// here before the launcher does anything of its own. Seconds from exec to the probe's script.
std::optional<double> start_bare_view(const std::string& display) {
  const fs::path probe = fs::read_symlink("/proc/self/exe").parent_path() / "bare_webview_probe";
  const fs::path root = fs::temp_directory_path() / ("orvex-probe-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "run");
  fs::permissions(root / "run", fs::perms::owner_all);
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  std::vector<std::string> argv{probe.string()};
  std::vector<std::string> env{"DISPLAY=" + display, "HOME=" + root.string(),
                               "XDG_RUNTIME_DIR=" + (root / "run").string(), "PATH=/usr/bin:/bin"};
  for (const std::string& bus : session_bus_env()) env.push_back(bus);
  std::vector<char*> args{argv[0].data(), nullptr};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = -1;
  posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  char buffer[16];
  const bool ok = ::read(fds[0], buffer, sizeof buffer) > 0;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ::close(fds[0]);
  stop(pid);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  if (!ok) return std::nullopt;
  return seconds;
}

void BM_BareWebViewToScript(benchmark::State& state) {
  Xvfb xvfb;
  if (xvfb.display.empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  for (auto _ : state) {
    const auto seconds = start_bare_view(xvfb.display);
    if (!seconds) {
      state.SkipWithError("the probe's script never ran");
      return;
    }
    state.SetIterationTime(*seconds);
  }
}

BENCHMARK(BM_BareWebViewToScript)
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The launcher against the bare view, the two started one right after the other in each
// repetition, so that a change of the machine's load meanwhile reaches both: the time is the
// launcher's to its first host call; the counters are each repetition's ratios to the bare view
// (their median is the figure to read) and the three times in milliseconds.
void BM_StartupAgainstBareView(benchmark::State& state) {
  Xvfb& xvfb = shared_display();
  if (xvfb.display.empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  for (auto _ : state) {
    const auto bare = start_bare_view(xvfb.display);
    LauncherRun run;
    const auto marks = start_launcher(run, xvfb.display);
    if (!bare || !marks) {
      state.SkipWithError(bare ? "the page's script never ran" : "the probe's script never ran");
      return;
    }
    state.SetIterationTime(marks->first_call);
    state.counters["bare_ms"] = *bare * 1000;
    state.counters["first_call_ms"] = marks->first_call * 1000;
    state.counters["stores_ready_ms"] = marks->stores_ready * 1000;
    state.counters["first_call_ratio"] = marks->first_call / *bare;
    state.counters["stores_ready_ratio"] = marks->stores_ready / *bare;
  }
}

BENCHMARK(BM_StartupAgainstBareView)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
