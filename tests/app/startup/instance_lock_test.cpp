// Taking the instance lock against real processes: copies of /bin/sleep stand in for running
// launchers and other programs, and children of this test race for one folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/startup/app_state.hpp"
#include "app/startup/instance_lock.hpp"
#include "app/startup/instance_lock_files.hpp"
#include "app/startup/instance_lock_judge.hpp"
#include "base/platform/clock.hpp"
#include "base/platform/unique_fd.hpp"
#include "app/startup/launcher_lock.hpp"
#include "support/bounded_wait.hpp"
#include "support/process_probe.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace {

namespace startup = orvex::startup;
namespace fs = std::filesystem;
using orvex::platform::UniqueFd;
using orvex::test::dead_pid;
using namespace std::chrono;

const std::string kAlready = "Orvex Ulmar Launcher est déjà ouvert sur cette machine.";
const std::string kNotAcquired = "Impossible d'acquérir le verrou d'instance launcher.";

// A running copy of /bin/sleep under a chosen name; killed and reaped on the way out.
class Sleeper {
 public:
  // `zombie`: the program ends at once and is left unreaped, so the process still exists but the
  // system no longer knows its executable, only its (cut) name.
  Sleeper(const fs::path& program, bool zombie = false) {
    const std::string path = program.string();
    const std::string seconds = zombie ? "0" : "300";
    char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(seconds.c_str()), nullptr};
    if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
      throw std::runtime_error("cannot start " + path);
    }
    if (zombie) {
      siginfo_t info{};
      ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    } else {
      wait_until_running(path);
    }
  }
  ~Sleeper() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;

  std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

 private:
  // posix_spawn returns before the child has exec'd: until then it still looks like this test.
  void wait_until_running(const std::string& path) const {
    const fs::path exe = fmt::format("/proc/{}/exe", pid_);
    // Bounded by time, not by a count of polls, so that a loaded machine's slow exec still passes.
    const bool ran = orvex::test::reached_within(
        [&] {
          std::error_code ignored;
          return fs::read_symlink(exe, ignored) == path;
        },
        std::chrono::seconds(30));
    if (!ran) throw std::runtime_error("child never ran " + path);
  }

  pid_t pid_ = -1;
};

std::string lock_text(std::uint32_t pid, const std::string& exe) {
  return orvex::records::serialize_launcher_lock({.pid = pid, .exe = exe, .created_at = 1});
}

// Whether some open file holds the flock of `file` (we try to take it from a new open file).
bool flock_held(const fs::path& file) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  return ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

class InstanceLockTest : public ::testing::Test {
 public:
  InstanceLockTest() : clock_(sys_days{2025y / March / 1} + 12h) {
    programs_ = dir_.make_dir("programs");
    data_ = dir_.make_dir("data");
    self_.pid = static_cast<std::uint32_t>(::getpid());
    self_.exe = program("orvex-ulmar-launcher");
    self_.clock = &clock_;
  }

  // A copy of /bin/sleep under `name` (made once).
  fs::path program(const std::string& name) {
    const fs::path copy = programs_ / name;
    if (!fs::exists(copy)) fs::copy_file("/bin/sleep", copy);
    return copy;
  }

  fs::path lock() const { return data_ / "launcher-instance.lock"; }
  void write_lock(const std::string& text) { dir_.write_file(lock(), text); }
  void age_lock(system_clock::duration age) {
    orvex::test::set_modified_ns(lock(), duration_cast<nanoseconds>((clock_.now() - age).time_since_epoch()).count());
  }
  std::string open_error() { return open_error(self_); }
  std::string open_error(const startup::InstanceLockOptions& self) {
    auto file = startup::open_instance_lock(data_, self);
    if (!file) return file.error();
    held_.push_back(std::move(*file));
    return "";
  }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(data_)) names.insert(e.path().filename().string());
    return names;
  }

  orvex::test::TempDir dir_;
  orvex::platform::FakeClock clock_;
  fs::path programs_;
  fs::path data_;
  startup::InstanceLockOptions self_;
  std::vector<UniqueFd> held_;
};

TEST_F(InstanceLockTest, NoLockYetCreatesItThroughALink) {
  ASSERT_EQ(open_error(), "");
  EXPECT_EQ(entries(), (std::set<std::string>{"launcher-instance.lock"}));
  EXPECT_EQ(dir_.read_file(lock()),
            fmt::format(R"({{"pid":{},"exe":"{}","created_at":{}}})"
                        "\n",
                        ::getpid(), self_.exe->string(), 1740830400));
  EXPECT_TRUE(flock_held(lock())) << "the holder keeps the lock file locked";
  held_.clear();
  EXPECT_FALSE(flock_held(lock()));
  EXPECT_TRUE(fs::exists(lock())) << "the holder never deletes its lock";
}

class InstanceLockJudgeTest;

// One existing lock, one verdict: stale locks are replaced by ours in the same start.
struct JudgeCase {
  const char* name;
  std::function<void(InstanceLockJudgeTest&)> setup;
  bool live;
};

class InstanceLockJudgeTest : public InstanceLockTest {
 public:
  void run(const JudgeCase& c) {
    std::error_code ignored;
    fs::remove(lock(), ignored);
    c.setup(*this);
    const std::string before = fs::exists(lock()) ? dir_.read_file(lock()) : "";
    const std::string error = open_error(options_);
    if (c.live) {
      EXPECT_EQ(error, kAlready) << c.name;
      EXPECT_EQ(dir_.read_file(lock()), before) << c.name << ": a live lock is left as it is";
    } else {
      EXPECT_EQ(error, "") << c.name;
      auto record = orvex::records::parse_launcher_lock(dir_.read_file(lock()));
      ASSERT_TRUE(record) << c.name << ": " << record.error();
      EXPECT_EQ(record->pid, self_.pid) << c.name;
    }
    held_.clear();
    sleepers_.clear();
    options_ = self_;
  }

  // What this launcher knows of itself for the case at hand.
  startup::InstanceLockOptions options_ = self_;
  std::vector<std::unique_ptr<Sleeper>> sleepers_;
  std::optional<UniqueFd> other_holder_;

  std::uint32_t start(const std::string& name, bool zombie = false) {
    sleepers_.push_back(std::make_unique<Sleeper>(program(name), zombie));
    return sleepers_.back()->pid();
  }
};

TEST_F(InstanceLockJudgeTest, ExistingLocks) {
  const std::string launcher = "orvex-ulmar-launcher";
  const std::vector<JudgeCase> cases = {
      {"not JSON", [](auto& t) { t.write_lock("garbage"); }, false},
      {"JSON without pid", [](auto& t) { t.write_lock("{\"exe\":\"/x\"}\n"); }, false},
      {"not UTF-8", [](auto& t) { t.write_lock("{\"pid\":1,\"exe\":\"\xff\"}\n"); }, false},
      {"empty (a half-written direct creation)", [](auto& t) { t.write_lock(""); }, false},
      {"a process that no longer exists",
       [](auto& t) { t.write_lock(lock_text(dead_pid(), "/x/orvex-ulmar-launcher")); }, false},
      {"a pid beyond any process", [](auto& t) { t.write_lock(lock_text(4294967295u, "/x/orvex-ulmar-launcher")); },
       false},
      {"a running launcher", [&](auto& t) { t.write_lock(lock_text(t.start(launcher), "/opt/orvex/" + launcher)); },
       true},
      {"a running launcher, the lock's name upper-cased with .exe",
       [&](auto& t) { t.write_lock(lock_text(t.start(launcher), "/opt/orvex/ORVEX-ULMAR-LAUNCHER.EXE")); }, true},
      {"a running launcher under a .exe name",
       [&](auto& t) { t.write_lock(lock_text(t.start("Orvex-Ulmar-Launcher.exe"), "/opt/orvex/" + launcher)); }, true},
      {"a running program with another name",
       [&](auto& t) { t.write_lock(lock_text(t.start("sleep"), "/opt/orvex/" + launcher)); }, false},
      {"a 15-byte name that begins the lock's",
       [&](auto& t) { t.write_lock(lock_text(t.start("orvex-ulmar-lau"), "/opt/orvex/" + launcher)); }, true},
      {"a 14-byte name that begins the lock's",
       [&](auto& t) { t.write_lock(lock_text(t.start("orvex-ulmar-la"), "/opt/orvex/" + launcher)); }, false},
      {"a launcher known only by its cut name",
       [&](auto& t) { t.write_lock(lock_text(t.start(launcher, true), "/opt/orvex/" + launcher)); }, true},
      {"a program with a 14-byte cut name",
       [&](auto& t) { t.write_lock(lock_text(t.start("orvex-ulmar-la", true), "/opt/orvex/" + launcher)); }, false},
      {"no exe in the lock: our own name decides, same",
       [&](auto& t) { t.write_lock(lock_text(t.start(launcher), "")); }, true},
      {"no exe in the lock: our own name decides, other",
       [&](auto& t) { t.write_lock(lock_text(t.start("sleep"), "")); }, false},
      {"no name to compare, 47 hours old",
       [&](auto& t) {
         t.options_.exe.reset();
         t.write_lock(lock_text(t.start("sleep"), ""));
         t.age_lock(47h);
       },
       true},
      {"no name to compare, 49 hours old",
       [&](auto& t) {
         t.options_.exe.reset();
         t.write_lock(lock_text(t.start("sleep"), ""));
         t.age_lock(49h);
       },
       false},
      {"the lock's exe has no file name, 49 hours old",
       [&](auto& t) {
         t.write_lock(lock_text(t.start(launcher), "/"));
         t.age_lock(49h);
       },
       false},
      {"our own pid, left by an ended launcher",
       [](auto& t) { t.write_lock(lock_text(t.self_.pid, t.self_.exe->string())); }, false},
      {"our own pid, held by a launcher sharing our pid",
       [](auto& t) {
         t.write_lock(lock_text(t.self_.pid, t.self_.exe->string()));
         t.other_holder_.emplace(::open(t.lock().c_str(), O_RDONLY | O_CLOEXEC));
         ASSERT_EQ(::flock(t.other_holder_->get(), LOCK_EX | LOCK_NB), 0);
       },
       true},
      {"a dead pid, but the file is held",
       [](auto& t) {
         t.write_lock(lock_text(dead_pid(), "/x/other"));
         t.other_holder_.emplace(::open(t.lock().c_str(), O_RDONLY | O_CLOEXEC));
         ASSERT_EQ(::flock(t.other_holder_->get(), LOCK_EX | LOCK_NB), 0);
       },
       true},
  };
  for (const JudgeCase& c : cases) {
    run(c);
    other_holder_.reset();
  }
}

// Hard links refused, as on file systems without them.
class NoHardLinks final : public startup::LockFileOps {
 public:
  int hard_link(const fs::path&, const fs::path&) const override {
    ++calls;
    return EPERM;
  }
  mutable std::atomic<int> calls{0};
};

TEST_F(InstanceLockTest, WithoutHardLinksTheLockIsCreatedDirectly) {
  NoHardLinks files;
  self_.files = &files;
  ASSERT_EQ(open_error(), "");
  EXPECT_EQ(files.calls, 1);
  EXPECT_EQ(entries(), (std::set<std::string>{"launcher-instance.lock"}));
  auto record = orvex::records::parse_launcher_lock(dir_.read_file(lock()));
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->pid, self_.pid);
  EXPECT_TRUE(flock_held(lock()));
  held_.clear();

  // The direct creation meets an existing lock like the link does.
  Sleeper running(program("orvex-ulmar-launcher"));
  write_lock(lock_text(running.pid(), "/opt/orvex-ulmar-launcher"));
  EXPECT_EQ(open_error(), kAlready);
  write_lock(lock_text(dead_pid(), "/opt/orvex-ulmar-launcher"));
  EXPECT_EQ(open_error(), "");
  EXPECT_EQ(orvex::records::parse_launcher_lock(dir_.read_file(lock()))->pid, self_.pid);
  EXPECT_EQ(entries(), (std::set<std::string>{"launcher-instance.lock"}));
}

TEST_F(InstanceLockTest, FailuresOtherThanAnExistingLock) {
  // The temporary cannot be created: a folder has its name.
  const fs::path temporary = data_ / startup::lock_temporary_name(self_.pid);
  fs::create_directory(temporary);
  EXPECT_EQ(open_error(), "open " + lock().string());
  fs::remove(temporary);

  // A lock that is stale but cannot be removed: the second attempt gives up.
  fs::create_directory(lock());
  EXPECT_EQ(open_error(), kNotAcquired);
  EXPECT_TRUE(fs::is_directory(lock()));
}

TEST_F(InstanceLockTest, OldTemporariesAreClearedFirst) {
  const auto aged = [&](const std::string& name, system_clock::duration age) {
    orvex::test::set_modified_ns(dir_.write_file(data_ / name, "x"),
                                 duration_cast<nanoseconds>((clock_.now() - age).time_since_epoch()).count());
  };
  aged("launcher-instance.lock.tmp-99999999", 48h + 1s);
  aged("launcher-instance.lock.tmp-abc", 47h);
  ASSERT_EQ(open_error(), "");
  EXPECT_EQ(entries(), (std::set<std::string>{"launcher-instance.lock", "launcher-instance.lock.tmp-abc"}));
}

TEST_F(InstanceLockTest, AfterTheHolderEndsTheNextStartSucceeds) {
  ASSERT_EQ(open_error(), "");
  EXPECT_EQ(open_error(), kAlready) << "the same process asking again";
  held_.clear();  // the launcher ends
  EXPECT_TRUE(fs::exists(lock()));
  EXPECT_EQ(open_error(), "");
}

// A launcher that has exited normally may still be about (its own end, a parent that has not
// reaped it yet) under the pid and name its record gives: once it has released its lock, a start
// does not wait for it. Here a running copy named like the launcher stands for what is left of it.
TEST_F(InstanceLockTest, AReleasedLockIsStaleWhileItsHolderStillRuns) {
  Sleeper leaving(program("orvex-ulmar-launcher"));
  startup::InstanceLockOptions holder = self_;
  holder.pid = leaving.pid();
  startup::AppState state;
  ASSERT_TRUE(startup::acquire_instance_lock(data_, state, holder));
  EXPECT_EQ(open_error(), kAlready) << "held";

  startup::release_instance_lock(state);
  EXPECT_FALSE(state.instance_lock->lock().value()->has_value());
  EXPECT_FALSE(flock_held(lock()));
  EXPECT_EQ(dir_.read_file(lock()), "") << "the file stays, without its record";
  startup::release_instance_lock(state);  // nothing held any more: nothing happens

  EXPECT_EQ(open_error(), "");
  EXPECT_EQ(orvex::records::parse_launcher_lock(dir_.read_file(lock()))->pid, self_.pid);

  // Only closed, without the release, the record still names a running launcher.
  held_.clear();
  startup::AppState closed_only;
  ASSERT_TRUE(startup::acquire_instance_lock(data_, closed_only, holder));
  closed_only.instance_lock->lock().value()->reset();
  EXPECT_EQ(open_error(), kAlready);
}

// Children of this test race for one folder: each reports its outcome and then keeps what it got
// until every child has answered.
TEST_F(InstanceLockTest, TwoLaunchersStartedTogetherOneHoldsTheLock) {
  for (int round = 0; round < 20; ++round) {
    std::error_code ignored;
    fs::remove(lock(), ignored);
    int go[2];
    int results[2];
    int release[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(results), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(go[1]);
        ::close(results[0]);
        ::close(release[1]);
        char byte;
        (void)::read(go[0], &byte, 1);  // returns when the parent closes its end
        startup::InstanceLockOptions self = self_;
        self.pid = static_cast<std::uint32_t>(::getpid());
        self.exe = fs::read_symlink("/proc/self/exe");  // what a launcher would write: its real program
        auto file = startup::open_instance_lock(data_, self);
        const char outcome = file ? 'H' : file.error() == kAlready ? 'A' : 'E';
        (void)::write(results[1], &outcome, 1);
        (void)::read(release[0], &byte, 1);
        ::_exit(0);
      }
      children.push_back(child);
    }
    ::close(go[0]);
    ::close(results[1]);
    ::close(release[0]);
    ::close(go[1]);
    std::string outcomes;
    char byte;
    while (outcomes.size() < 2 && ::read(results[0], &byte, 1) == 1) outcomes += byte;
    ::close(release[1]);
    for (pid_t child : children) ::waitpid(child, nullptr, 0);
    ::close(results[0]);
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, "AH") << "round " << round;
  }
}

TEST_F(InstanceLockTest, TwoThreadsOfOneProcessNeverBothHoldIt) {
  for (int round = 0; round < 50; ++round) {
    std::error_code ignored;
    fs::remove(lock(), ignored);
    std::atomic<bool> go{false};
    std::expected<UniqueFd, std::string> outcomes[2];
    std::vector<std::thread> threads;
    for (auto& outcome : outcomes) {
      threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        outcome = startup::open_instance_lock(data_, self_);
      });
    }
    go = true;
    for (auto& t : threads) t.join();
    const int holders = (outcomes[0] ? 1 : 0) + (outcomes[1] ? 1 : 0);
    ASSERT_EQ(holders, 1) << "round " << round;
    const auto& refused = outcomes[0] ? outcomes[1] : outcomes[0];
    // Sharing one pid, the loser may also meet the winner's temporary half-way.
    EXPECT_TRUE(refused.error() == kAlready || refused.error() == kNotAcquired) << refused.error();
  }
}

// The step the two threads above can race through: one finds no lock (the other is still writing
// its temporary), the other then links its lock into place, and the first must not delete it.
TEST_F(InstanceLockTest, ALockThatAppearsAfterItWasFoundMissingIsNotRemoved) {
  std::error_code ignored;
  fs::remove(lock(), ignored);
  startup::FoundLock found = startup::inspect_lock(lock());
  ASSERT_FALSE(found.file.valid());
  auto held = startup::open_instance_lock(data_, self_);
  ASSERT_TRUE(held) << held.error();
  startup::remove_stale_lock(lock(), std::move(found));
  EXPECT_TRUE(fs::exists(lock()));
  EXPECT_TRUE(flock_held(lock()));
}

TEST_F(InstanceLockTest, TheHeldFileIsKeptInAppState) {
  startup::AppState state;
  ASSERT_TRUE(startup::acquire_instance_lock(data_, state, self_));
  {
    auto guard = state.instance_lock->lock();
    ASSERT_TRUE(guard);
    ASSERT_TRUE(guard->get().has_value());
    EXPECT_TRUE((*guard)->value().valid());
  }
  EXPECT_TRUE(flock_held(lock()));
  EXPECT_EQ(startup::acquire_instance_lock(data_, state, self_).error(), kAlready);

  // A poisoned state: the file is closed again, so the lock is left behind as a stale one.
  startup::AppState poisoned;
  poisoned.instance_lock->poison();
  {
    auto guard = state.instance_lock->lock();
    guard->get().reset();
  }
  EXPECT_EQ(startup::acquire_instance_lock(data_, poisoned, self_).error(), "launcher lock state poisoned");
  EXPECT_FALSE(flock_held(lock()));
  EXPECT_TRUE(startup::acquire_instance_lock(data_, state, self_));
}

}  // namespace
