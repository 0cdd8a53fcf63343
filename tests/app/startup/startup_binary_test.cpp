// The real launcher binary, started as a child process with an environment and working folder of
// the test's choosing.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <regex>
#include <sstream>

#include "orvex/build_settings.hpp"
#include "support/temp_dir.hpp"

namespace orvex::startup {
namespace {

namespace fs = std::filesystem;

// An unset or empty variable falls through to the test's own location: from
// build/<preset>/tests/<test>, two steps up give build/<preset>, where the launcher lies.
fs::path launcher_binary() {
  if (const char* dir = std::getenv("ORVEX_TEST_BINARY_DIR"); dir != nullptr && *dir != '\0') {
    return fs::path(dir) / "orvex-ulmar-launcher";
  }
  // Started by hand from build/<preset>/tests.
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "orvex-ulmar-launcher";
}

struct ChildRun {
  // Stays -1 when the process could not be started, a value no finished child can give.
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the launcher with exactly `env` (plus sanitizer settings when present) in `cwd`.
ChildRun run_launcher(std::vector<std::string> env, const fs::path& cwd) {
  // The child inherits nothing from this test, so without this copy a sanitizer build would run
  // the launcher with default settings.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(fmt::format("{}={}", name, value));
  }
  // The captured streams live apart from `cwd`, so they never mix with the files that the launcher
  // writes there.
  test::TempDir streams;
  const auto out_path = streams / "stdout";
  const auto err_path = streams / "stderr";
  // A runtime folder of its own: launchers of tests running at once must not find each other's
  // single-instance socket and hand their launch over.
  if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.starts_with("XDG_RUNTIME_DIR="); })) {
    const auto runtime = streams.make_dir("run");
    fs::permissions(runtime, fs::perms::owner_all);
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
  }

  // The actions run in the child in the order they are added, before the program is executed.
  // Plain files take the output rather than pipes, so the parent can wait for the end first and
  // read afterwards: a child with much to say cannot block on a full pipe.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The folder changes before the program is looked up, so a relative ORVEX_TEST_BINARY_DIR would
  // be resolved against `cwd` and not against the folder of this test.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  const std::string binary = launcher_binary().string();
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), nullptr};
  // These pointers lead into the strings of `env`, so nothing may be added to it from here until
  // the spawn: growing the vector could move short strings and leave the pointers dangling. The
  // closing null ends the list for the system.
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  ChildRun run;
  pid_t pid = 0;
  // posix_spawn hands back the error number as its result, hence strerror on that value and not on
  // errno.
  const int spawn_error = ::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    ADD_FAILURE() << "cannot start " << binary << ": " << std::strerror(spawn_error);
    return run;
  }
  int status = 0;
  // A signal arriving in the test can interrupt the wait; asking again keeps the child from being
  // left unreaped and `status` from being read unset.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gets the shell's numbering, so an abort (signal 6) shows as 134 and
  // cannot be taken for the expected 101.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = test::read_whole_file(out_path);
  run.err = test::read_whole_file(err_path);
  return run;
}

// The child gets no display: the launcher prepares its logs, then stops where it needs the window
// (the application cannot be built: exit code 101). Everything these tests look at happens before.
void expect_stopped_without_display(const ChildRun& run) {
  EXPECT_EQ(run.exit_code, 101) << run.err;
  EXPECT_NE(run.err.find("cannot open the display"), std::string::npos) << run.err;
}

// A final line feed adds no empty last line and an empty text gives no lines at all, which is what
// lets the tests compare exact line counts.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string strip_colour(const std::string& line) { return std::regex_replace(line, std::regex("\x1b\\[[0-9;]*m"), ""); }

// "<time> <LEVEL> orvex_ulmar_launcher_lib: <message>" without colour: answers the message.
std::optional<std::string> launcher_message(const std::string& line, std::string_view level) {
  // Compiled once and kept, as building a regex is slow. The time needs exactly six fractional
  // digits, and one or more spaces before the level allow for padding.
  static const std::regex shape(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z +([A-Z]+) orvex_ulmar_launcher_lib: (.*)$)");
  std::smatch match;
  const std::string plain = strip_colour(line);
  // A wrong shape and a wrong level both answer nullopt, which equals no expected message, so one
  // comparison in a test checks the layout, level and text together.
  if (!std::regex_match(plain, match, shape) || match[1].str() != level) return std::nullopt;
  return match[2].str();
}

const std::string kStarted = fmt::format("Launcher v{} started", build::version);

// Relative on purpose: the tests join it to the data folder or, when there is none, to the working
// folder.
const fs::path kLogs = fs::path("fr.vesk-lorn.orvex-ulmar") / "logs";

struct EnvCase {
  std::string name;
  std::vector<std::string> env;  // besides XDG_DATA_HOME
  bool started_line;             // else the log stays empty
  // Only looked at when `started_line` is true, since an empty log has no line to examine.
  bool colour;
};

TEST(LauncherBinary, WritesTheStartedLineIntoLauncherLog) {
  // The started line is logged under orvex_ulmar_launcher_lib itself. A filter naming only its
  // `commands` part therefore leaves that line out, while one that cannot be parsed lets it
  // through at the default level. An empty NO_COLOR counts as not set.
  const std::vector<EnvCase> cases = {
      {"defaults", {}, true, true},
      {"NO_COLOR set", {"NO_COLOR=1"}, true, false},
      {"NO_COLOR empty", {"NO_COLOR="}, true, true},
      {"ORVEX_LOG above info for the launcher", {"ORVEX_LOG=orvex_ulmar_launcher_lib=warn"}, false, true},
      {"ORVEX_LOG below the launcher only", {"ORVEX_LOG=orvex_ulmar_launcher_lib::commands=trace"}, false, true},
      {"ORVEX_LOG unparsable keeps the default", {"ORVEX_LOG=orvex_ulmar_launcher_lib=loud", "NO_COLOR=yes"}, true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir data;
    auto env = c.env;
    env.push_back("XDG_DATA_HOME=" + data.path().string());
    const auto run = run_launcher(env, data.path());
    expect_stopped_without_display(run);
    EXPECT_EQ(run.out, "");

    const auto log_file = data / kLogs / "launcher.log";
    // Checked before the line count, so the cases without a started line still prove that the log
    // file was created.
    ASSERT_TRUE(fs::is_regular_file(log_file));
    const auto lines = split_lines(test::read_whole_file(log_file));
    if (!c.started_line) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(launcher_message(lines[0], "INFO"), kStarted) << lines[0];
    EXPECT_EQ(lines[0].find('\x1b') != std::string::npos, c.colour) << lines[0];
  }
}

TEST(LauncherBinary, AFailedRotationIsTheLineAfterTheStartedLine) {
  test::TempDir data;
  const auto logs = data.make_dir(kLogs);
  // An old log above 5 MiB, and a non-empty folder where its older generation should go.
  test::write_whole_file(logs / "launcher.log", std::string(5'242'880, 'x') + "\n");
  // A file cannot be renamed onto a folder, so the rotation fails with "Is a directory" and the
  // oversized log keeps its name.
  data.write_file(kLogs / "launcher.log.1" / "keep", "x");

  const auto run = run_launcher({"XDG_DATA_HOME=" + data.path().string(), "NO_COLOR=1"}, data.path());
  expect_stopped_without_display(run);

  const auto lines = split_lines(test::read_whole_file(logs / "launcher.log"));
  // The old content remains as the first line because the launcher appends to the log that it
  // could not move away.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(5'242'880, 'x'));
  EXPECT_EQ(launcher_message(lines[1], "INFO"), kStarted) << lines[1];
  EXPECT_EQ(launcher_message(lines[2], "WARN"), "Rotation de launcher.log impossible: Is a directory (os error 21)")
      << lines[2];
}

TEST(LauncherBinary, LogsGoToStandardOutputWhenLauncherLogCannotBeOpened) {
  struct Case {
    std::string name;
    std::function<void(const test::TempDir&)> prepare;
  };
  // The first case blocks opening the file, as a folder has its name; the second blocks creating
  // the folders, as a plain file sits where the first of them should be.
  const std::vector<Case> cases = {
      {"a folder named launcher.log", [](const test::TempDir& d) { d.make_dir(kLogs / "launcher.log"); }},
      {"the log folder cannot be created", [](const test::TempDir& d) { d.write_file("fr.vesk-lorn.orvex-ulmar", ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir data;
    c.prepare(data);
    const auto run = run_launcher({"XDG_DATA_HOME=" + data.path().string(), "NO_COLOR=1"}, data.path());
    expect_stopped_without_display(run);
    // The start-up goes on, and nothing counts as a warning.
    const auto lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(launcher_message(lines[0], "INFO"), kStarted) << lines[0];
    EXPECT_EQ(run.err.find("WARN"), std::string::npos) << run.err;
  }
}

TEST(LauncherBinary, WithoutAnyDataFolderTheLogsGoUnderTheWorkingFolder) {
  test::TempDir cwd;
  // With an empty list the child has neither XDG_DATA_HOME nor HOME, only the runtime folder and
  // any sanitizer settings added by `run_launcher`.
  const auto run = run_launcher({}, cwd.path());
  expect_stopped_without_display(run);
  EXPECT_EQ(run.out, "");
  const auto log_file = cwd / kLogs / "launcher.log";
  ASSERT_TRUE(fs::is_regular_file(log_file));
  const auto lines = split_lines(test::read_whole_file(log_file));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(launcher_message(lines[0], "INFO"), kStarted) << lines[0];
}

}  // namespace
}  // namespace orvex::startup
