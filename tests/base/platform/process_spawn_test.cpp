// Helper programs start without a terminal, in their own session, with none of our descriptors.
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/platform/process_spawn.hpp"
#include "base/platform/unique_fd.hpp"
#include "support/bounded_wait.hpp"
#include "support/process_probe.hpp"
#include "support/temp_dir.hpp"

namespace orvex::platform {
namespace {

namespace fs = std::filesystem;

// Puts a temporary bin folder at the front of PATH, so that run_detached can find the scripts
// written there by bare name. PATH belongs to the whole process, so TearDown has to put the old
// value back for the tests that follow.
class ProcessSpawnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.make_dir("bin");
    const char* path = std::getenv("PATH");
    // Copied into a string at once, because the setenv below may invalidate the pointer getenv
    // returned.
    saved_path = path ? path : "";
    ::setenv("PATH", ((tmp / "bin").string() + ":" + saved_path).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", saved_path.c_str(), 1); }

  void write_script(const std::string& name, const std::string& body) {
    auto file = tmp.write_file("bin/" + name, "#!/bin/sh\n" + body);
    // Replaces the mode with 0700; without the execute bit the start would fail before the script
    // ran.
    fs::permissions(file, fs::perms::owner_all);
  }

  test::TempDir tmp;
  std::string saved_path;
};

TEST_F(ProcessSpawnTest, ExitCodesAndStartFailures) {
  struct Case {
    const char* body;
    std::string expected;  // exit code, or "error:" + text
  };
  // A script ended by a signal is reported the way a shell does it, as 128 plus the signal number:
  // kill -9 gives 128 + 9 = 137.
  const Case cases[] = {
      {"exit 0\n", "0"},
      {"exit 3\n", "3"},
      {"kill -9 $$\n", "137"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Each round rewrites the same bin/helper. The previous script has ended by then, since
    // run_detached came back with its exit code.
    write_script("helper", c.body);
    auto code = run_detached("helper", {});
    ASSERT_TRUE(code.has_value()) << code.error();
    EXPECT_EQ(std::to_string(*code), c.expected);
  }
  EXPECT_EQ(run_detached("orvex-no-such-program", {}).error(), "No such file or directory (os error 2)");
  EXPECT_EQ(run_detached((tmp / "bin/missing").string(), {}).error(), "No such file or directory (os error 2)");
  // The folder exists, so this is not the "No such file" case: executing a directory fails with
  // EACCES.
  EXPECT_EQ(run_detached((tmp / "bin").string(), {}).error(), "Permission denied (os error 13)");
}

TEST_F(ProcessSpawnTest, ChildSeesNoTerminalNoDescriptorsAndItsOwnSession) {
  // A descriptor that would leak into a child started with fork + exec.
  UniqueFd leaked(::open("/dev/null", O_RDONLY));
  // Descriptors 0 to 2 are open in the child in any case, so only a number from 3 up makes the
  // probe's "leaked" check mean something.
  ASSERT_GE(leaked.get(), 3);
  const fs::path report = tmp / "report";
  // $$ remains the script's own pid inside $( ), so the links read are those of the script and not
  // of a subshell. They are read into variables first because the later redirection to the report
  // changes descriptor 1. Field 6 of /proc/pid/stat is the session id, which equals the pid only
  // for a session leader.
  write_script("probe",
               "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
               "printf '%s\\n' \"$2\" \"$in\" \"$out\" \"$err\" > \"$1\"\n"
               "[ -e /proc/$$/fd/$3 ] && echo leaked >> \"$1\"\n"
               "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = \"$$\" ] && echo own-session >> \"$1\"\n");
  auto code = run_detached("probe", {report.string(), "with space", std::to_string(leaked.get())});
  // The script's exit code is that of its last line, so 0 also needs the session check to have
  // passed. A failed start shows up as -1, which no exit code can be.
  ASSERT_EQ(code.value_or(-1), 0);
  EXPECT_EQ(tmp.read_file("report"), "with space\n/dev/null\n/dev/null\n/dev/null\nown-session\n");
}

// What /proc says of a process.
std::string proc_link(pid_t pid, const std::string& entry) {
  // With an error code, a link that cannot be read gives an empty string instead of an exception;
  // a descriptor may close between listing the folder and reading its link.
  std::error_code ec;
  return fs::read_symlink(fs::path("/proc") / std::to_string(pid) / entry, ec).string();
}

// Entries in environ end with a zero byte instead of a newline, hence the delimiter. The order is
// kept, so the result can be compared with the vector handed to the child.
std::vector<std::string> proc_environ(pid_t pid) {
  std::ifstream in(fs::path("/proc") / std::to_string(pid) / "environ", std::ios::binary);
  std::vector<std::string> entries;
  for (std::string entry; std::getline(in, entry, '\0');) entries.push_back(entry);
  return entries;
}

// Gives the text after the colon and its blanks, or "" when no line has that name. For "SigBlk"
// the search for the value starts at index 7, just past the colon.
std::string proc_status_field(pid_t pid, const std::string& name) {
  std::ifstream in(fs::path("/proc") / std::to_string(pid) / "status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(name + ":")) return line.substr(line.find_first_not_of(" \t", name.size() + 1));
  }
  return "";
}

using test::process_ended;

// A file that cannot be opened reads as "", so a waiting loop can call this before the text is
// there.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Gives each test a working folder with a space in its name, a log open on two descriptors, and a
// spec that joins them with a fixed environment.
class SessionProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = tmp.make_dir("game dir");
    log = UniqueFd(::open((tmp / "game.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    // A duplicate shares the file offset with the original, so lines from stdout and stderr follow
    // one another in the log instead of overwriting each other. The 3 keeps the new number clear
    // of the standard streams, and close-on-exec has to be asked for because a plain dup would
    // drop it.
    log_err = UniqueFd(::fcntl(log.get(), F_DUPFD_CLOEXEC, 3));
    ASSERT_TRUE(log && log_err);
  }

  fs::path script(const std::string& name, const std::string& body) {
    auto file = tmp.write_file(name, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all);
    return file;
  }

  // The spec only borrows: it holds a pointer to the fixture's environment and the bare numbers of
  // its log descriptors, so the fixture must keep them alive and open until the child has started.
  SessionProcessSpec spec(fs::path program, std::vector<std::string> args) {
    SessionProcessSpec s;
    s.program = std::move(program);
    s.args = std::move(args);
    s.working_dir = work;
    s.environment = &environment;
    s.stdout_fd = log.get();
    s.stderr_fd = log_err.get();
    return s;
  }

  test::TempDir tmp;
  fs::path work;
  UniqueFd log;
  UniqueFd log_err;
  std::vector<std::string> environment{"ORVEX_A=1", "ORVEX_B=two words", "PATH=/usr/bin:/bin"};
};

TEST_F(SessionProcessTest, ChildHasItsFolderEnvironmentLogAndSessionAndNothingOfOurs) {
  // Descriptors of ours without close-on-exec: a plain fork + exec would hand both to the child.
  UniqueFd file(::open((tmp / "ours").c_str(), O_WRONLY | O_CREAT, 0644));
  UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM, 0));
  ASSERT_TRUE(file && sock);
  struct stat sock_stat{};
  ASSERT_EQ(::fstat(sock.get(), &sock_stat), 0);
  // /proc shows a socket as its inode number, so inode 12345 reads "socket:[12345]"; fstat
  // supplies the number to look for.
  const std::string sock_link = "socket:[" + std::to_string(sock_stat.st_ino) + "]";
  // A blocked and an ignored signal on our side must not reach the child.
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigset_t before;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, &before), 0);
  auto old_usr2 = std::signal(SIGUSR2, SIG_IGN);

  // The child waits on a FIFO without starting anything: a shell forking meanwhile blocks its
  // signals for a moment, which the mask check below would see.
  const fs::path stop = tmp / "stop";
  ASSERT_EQ(::mkfifo(stop.c_str(), 0600), 0);
  // echo and read are shell builtins, so this script forks nothing. Opening the FIFO for reading
  // blocks until a writer appears, which keeps the process still for the checks.
  const fs::path program = script("stand-in", "echo out-line\necho err-line >&2\nread line < \"$1\"\n");
  auto child = start_session_process(spec(program, {stop.string()}));
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // Signal mask and handler are restored before the first ASSERT, which would leave the function
  // and carry them into later tests.
  std::signal(SIGUSR2, old_usr2);
  ASSERT_TRUE(child) << child.error();
  const pid_t pid = child->pid();

  // Once both lines are in the log the script itself is running, so what /proc says below
  // describes it.
  test::wait_for_state([&] { return read_text(tmp / "game.log") == "out-line\nerr-line\n"; },
                       "both streams' lines in the log");
  EXPECT_EQ(proc_link(pid, "cwd"), work.string());
  EXPECT_EQ(proc_environ(pid), environment);
  EXPECT_EQ(proc_link(pid, "fd/0"), "/dev/null");
  EXPECT_EQ(proc_link(pid, "fd/1"), (tmp / "game.log").string());
  EXPECT_EQ(proc_link(pid, "fd/2"), (tmp / "game.log").string());
  for (const auto& entry : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd")) {
    const std::string target = proc_link(pid, "fd/" + entry.path().filename().string());
    EXPECT_NE(target, (tmp / "ours").string()) << "our file reached the child";
    EXPECT_NE(target, sock_link) << "our socket reached the child";
    // The fixture's own two descriptors on the log must not survive in the child next to its
    // streams 1 and 2.
    if (entry.path().filename() != "1" && entry.path().filename() != "2") {
      EXPECT_NE(target, (tmp / "game.log").string()) << "a third descriptor on the log";
    }
  }
  EXPECT_EQ(::getsid(pid), pid);
  EXPECT_EQ(::getpgid(pid), pid);
  // Bit n - 1 of these hexadecimal masks stands for signal n. The SigIgn check below keeps bits 0
  // to 30, which are signals 1 to 31 and so include SIGUSR2.
  EXPECT_EQ(proc_status_field(pid, "SigBlk"), "0000000000000000");
  // glibc's posix_spawn leaves its own two internal signals (32 and 33) ignored in every child; the
  // standard ones are all at their defaults.
  EXPECT_EQ(std::stoull(proc_status_field(pid, "SigIgn"), nullptr, 16) & 0x7fffffffULL, 0U);
  EXPECT_TRUE(child_still_running(pid));

  UniqueFd writer;
  test::wait_for_state(
      [&] {
        // A non-blocking open for writing fails until some process has the FIFO open for reading,
        // so success shows that the child has reached its read. A blocking open would hang here if
        // the child had died.
        writer = UniqueFd(::open(stop.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        return writer.valid();
      },
      "the child reading its FIFO");
  // The newline matters: read succeeds only on a complete line, and its status becomes the
  // script's exit code 0.
  ASSERT_EQ(::write(writer.get(), "end\n", 4), 4);
  EXPECT_EQ(child->wait().value_or(-1), 0);
  EXPECT_FALSE(child_still_running(pid));
}

TEST_F(SessionProcessTest, ProgramByItsPathOnlyAndStartFailures) {
  // On PATH and in our working folder's view nowhere: a bare name is never looked up.
  tmp.make_dir("bin");
  script("bin/on-path", "exit 0\n");
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", ((tmp / "bin").string() + ":" + saved_path).c_str(), 1);
  // Only the start needs the changed PATH; the old value returns before the assertion that may end
  // the test.
  auto bare = start_session_process(spec("on-path", {}));
  ::setenv("PATH", saved_path.c_str(), 1);
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error(), "No such file or directory (os error 2)");

  // A relative path is ours, not the game folder's, although the child starts there.
  const fs::path here = fs::current_path();
  script("exits-4", "exit 4\n");
  // The script lies in the temporary folder while the child starts in "game dir" below it, so exit
  // code 4 shows that the path was resolved against our folder. The current folder is process-wide
  // and is put back before anything is asserted.
  fs::current_path(tmp.path());
  auto relative = start_session_process(spec("exits-4", {}));
  fs::current_path(here);
  ASSERT_TRUE(relative) << relative.error();
  EXPECT_EQ(relative->wait().value_or(-1), 4);

  auto no_folder = spec(script("fine", "exit 0\n"), {});
  // The program exists here, so the error text can only come from the missing working folder.
  no_folder.working_dir = tmp / "missing";
  EXPECT_EQ(start_session_process(no_folder).error(), "No such file or directory (os error 2)");
}

TEST_F(SessionProcessTest, GroupKillReachesWhatTheChildStarted) {
  const fs::path started = tmp / "started";
  // The pid is written to a side file and then renamed, so "started" never exists half written;
  // std::stoi would throw on an empty file. The final wait keeps the wrapper alive beside its
  // sleep.
  const fs::path program = script("wrapper", "sleep 30 &\necho $! > \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\nwait\n");
  auto child = start_session_process(spec(program, {started.string()}));
  ASSERT_TRUE(child) << child.error();
  const pid_t pid = child->pid();
  test::wait_for_state([&] { return fs::exists(started); }, "the wrapper's own child");
  const pid_t grandchild = std::stoi(read_text(started));
  ASSERT_TRUE(child_still_running(pid));

  // The child leads its own process group, so its pid is also the group's id.
  EXPECT_TRUE(kill_process_group(pid));
  test::wait_for_state([&] { return !child_still_running(pid); }, "the killed wrapper seen ended, still unreaped");
  EXPECT_TRUE(fs::exists(fs::path("/proc") / std::to_string(pid))) << "waiting for the end reaped it";
  // The status is still there to collect because child_still_running did not reap the process: 128
  // + 9 = 137.
  EXPECT_EQ(child->wait().value_or(-1), 128 + SIGKILL);
  test::wait_for_state([&] { return process_ended(grandchild); }, "the wrapper's child killed with the group");
  EXPECT_FALSE(child_still_running(pid));
  EXPECT_FALSE(child_still_running(::getppid()));  // alive, but no child of ours
}

}  // namespace
}  // namespace orvex::platform
