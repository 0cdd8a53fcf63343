// Short programs run from their exact path, with both streams captured, and never outlive their limit.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "base/platform/run_captured.hpp"
#include "base/platform/unique_fd.hpp"
#include "support/bounded_wait.hpp"
#include "support/process_probe.hpp"
#include "support/temp_dir.hpp"

namespace orvex::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Writes scripts into a temporary folder and runs them by full path; PATH matters only in the test
// that changes it.
class RunCapturedTest : public ::testing::Test {
 protected:
  fs::path write_script(const std::string& name, const std::string& body) {
    auto file = tmp.write_file(name, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all);
    return file;
  }

  // Waits for the process's end, with a bound that only a broken kill would reach.
  static bool becomes_gone(pid_t pid) {
    return test::reached_within([pid] { return test::process_ended(pid); }, 30s, 5ms);
  }

  // Reads numbers separated by blanks or newlines until one fails to parse. A missing file gives
  // an empty list, so callers check the size before they index.
  std::vector<pid_t> read_pids(const std::string& relative) {
    std::vector<pid_t> pids;
    std::ifstream in(tmp / relative);
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
  }

  test::TempDir tmp;
};

TEST_F(RunCapturedTest, CapturesBothStreamsTheExitCodeAndArguments) {
  struct Case {
    const char* body;
    int code;
    const char* out;
    const char* err;
  };
  // The first script prints a bar after each argument, so "a b|-version|" shows that the argument
  // with a space arrived as one. The last one kills itself with signal 9 after writing, which
  // gives 128 + 9 = 137 and still keeps both outputs.
  const Case cases[] = {
      {"printf '%s|' \"$@\"\nexit 0\n", 0, "a b|-version|", ""},
      {"echo 'openjdk version \"21.0.5\"' >&2\nexit 1\n", 1, "", "openjdk version \"21.0.5\"\n"},
      {"echo out; echo err >&2; kill -9 $$\n", 137, "out\n", "err\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto program = write_script("prog", c.body);
    auto run = run_captured(program, {"a b", "-version"}, 60s);
    ASSERT_TRUE(run.has_value()) << run.error();
    EXPECT_FALSE(run->timed_out);
    EXPECT_EQ(run->exit_code, c.code);
    EXPECT_EQ(run->standard_output, c.out);
    EXPECT_EQ(run->standard_error, c.err);
  }
}

TEST_F(RunCapturedTest, StartFailuresAreTheSystemsText) {
  // Has a valid script's content but no execute bit, so the refusal comes from the file's mode.
  auto plain = tmp.write_file("plain", "#!/bin/sh\necho never\n");
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  const std::pair<fs::path, const char*> cases[] = {
      {tmp / "missing", "No such file or directory (os error 2)"},
      {tmp.path(), "Permission denied (os error 13)"},
      {plain, "Permission denied (os error 13)"},
      {"", "No such file or directory (os error 2)"},
  };
  for (const auto& [program, text] : cases) {
    SCOPED_TRACE(program);
    auto run = run_captured(program, {}, 60s);
    ASSERT_FALSE(run.has_value());
    EXPECT_EQ(run.error(), text);
  }
}

// The two scripts of the same name print different words, so the output tells which one ran.
TEST_F(RunCapturedTest, ABareNameRunsFromTheWorkingDirectoryNeverFromPath) {
  write_script("bin/java", "echo from-path\n");
  write_script("java", "echo from-here\n");
  const char* old_path = std::getenv("PATH");
  const std::string saved_path = old_path ? old_path : "";
  const fs::path saved_dir = fs::current_path();
  ::setenv("PATH", (tmp / "bin").c_str(), 1);
  fs::current_path(tmp.path());
  auto here = run_captured("java", {}, 60s);
  // With the local script gone, only the one on PATH is left. A lookup through PATH would now
  // succeed, so the second run has to fail.
  fs::remove(tmp / "java");
  auto absent = run_captured("java", {}, 60s);
  // Folder and PATH are process-wide, so both return to their old values before the first ASSERT
  // can leave the test.
  fs::current_path(saved_dir);
  ::setenv("PATH", saved_path.c_str(), 1);

  ASSERT_TRUE(here.has_value()) << here.error();
  EXPECT_EQ(here->standard_output, "from-here\n");
  ASSERT_FALSE(absent.has_value());
  EXPECT_EQ(absent.error(), "No such file or directory (os error 2)");
}

TEST_F(RunCapturedTest, EachStreamKeeps64KiBAndTheChildNeverBlocks) {
  // 1 MiB on each stream: a child whose output were not drained would stop on a full pipe.
  auto program = write_script("loud", "head -c 1048576 /dev/zero | tr '\\0' o\n"
                                      "head -c 1048576 /dev/zero | tr '\\0' e >&2\nexit 7\n");
  auto run = run_captured(program, {}, 60s);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_FALSE(run->timed_out);
  // The script reaches exit 7 only after both writes are complete, so the call must go on reading
  // past what it keeps. Of 1048576 bytes per stream, the first 65536 stay and the rest are
  // dropped; the letters o and e would reveal a mix of the two.
  EXPECT_EQ(run->exit_code, 7);
  EXPECT_EQ(run->standard_output, std::string(kCapturedStreamLimit, 'o'));
  EXPECT_EQ(run->standard_error, std::string(kCapturedStreamLimit, 'e'));
}

TEST_F(RunCapturedTest, ChildHasNoInputNoLauncherDescriptorAndItsOwnGroup) {
  UniqueFd leaked(::open("/dev/null", O_RDONLY));  // not close-on-exec: inherited by a plain fork + exec
  ASSERT_GE(leaked.get(), 3);
  // In /proc/pid/stat field 5 is the process group and field 6 the session. The child must lead a
  // group of its own, which lets the whole group be killed, while its session stays that of its
  // parent.
  auto program = write_script("probe",
                              "readlink /proc/$$/fd/0\n"
                              "[ -e /proc/$$/fd/$1 ] && echo leaked\n"
                              "[ \"$(cut -d' ' -f5 /proc/$$/stat)\" = \"$$\" ] && echo own-group\n"
                              "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = \"$(cut -d' ' -f6 /proc/$PPID/stat)\" ] "
                              "&& echo same-session\n");
  auto run = run_captured(program, {std::to_string(leaked.get())}, 60s);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ(run->standard_output, "/dev/null\nown-group\nsame-session\n");
}

TEST_F(RunCapturedTest, AtTheLimitTheWholeGroupIsKilledAndReaped) {
  // The grandchild keeps the child's stdout open: waiting for the end of the stream would never end.
  auto program = write_script("hang", "sleep 1000 &\necho $$ $! > \"$1\"\necho started\nsleep 1000\n");
  const fs::path pids_file = tmp / "pids";
  // The limit has to leave the script time to write both pids and "started" before it is killed,
  // since the checks below need them.
  auto run = run_captured(program, {pids_file.string()}, 3s);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_TRUE(run->timed_out);
  // A run cut off by the limit has no exit code, but the output read up to then is kept.
  EXPECT_EQ(run->exit_code, std::nullopt);
  EXPECT_EQ(run->standard_output, "started\n");
  auto pids = read_pids("pids");
  ASSERT_EQ(pids.size(), 2u);
  // The child was reaped by the call itself: not even a zombie is left of it.
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pids[0])));
  // The sleep is a grandchild that the call cannot reap, so its end may come a little later and is
  // polled for.
  EXPECT_TRUE(becomes_gone(pids[1]));
}

TEST_F(RunCapturedTest, ALeftoverHoldingTheStreamsDoesNotHoldTheCaller) {
  auto program = write_script("quick", "sleep 1000 &\necho $! > \"$1\"\necho done\nexit 4\n");
  // The leftover sleeps for 1000 s with the streams open, so a call that waited for their end
  // would run into the 600 s limit and report timed_out.
  auto run = run_captured(program, {(tmp / "pids").string()}, 600s);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_FALSE(run->timed_out);
  EXPECT_EQ(run->exit_code, 4);
  EXPECT_EQ(run->standard_output, "done\n");
  auto pids = read_pids("pids");
  ASSERT_EQ(pids.size(), 1u);
  // The script ended by itself, yet its background sleep must go too: it is gone long before its
  // 1000 s are over.
  EXPECT_TRUE(becomes_gone(pids[0]));
}

}  // namespace
}  // namespace orvex::platform
