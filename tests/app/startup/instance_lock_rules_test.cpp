// The pure rules of the instance lock: executable names, the age of a lock, leftover temporaries.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/startup/instance_lock.hpp"
#include "app/startup/instance_lock_age.hpp"
#include "app/startup/instance_lock_names.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace startup = orvex::startup;
namespace fs = std::filesystem;
using namespace std::chrono;

// Pins down the rules of the instance lock that need no second process: when two executable names
// mean the same program, how long a lock counts as fresh, and which leftover temporaries are
// deleted. The name rules work on text alone. The age rules work on real files whose modification
// times are set relative to a fixed present, which is also passed into the calls, so the 48-hour
// limit can be met to the nanosecond.
TEST(InstanceLockNamesTest, NormalisingLowersAsciiAndDropsExe) {
  struct Case {
    const char* name;
    const char* normal;
  };
  // One ending is dropped, not all: "launcher.exe.exe" keeps its first. É stays as it is because
  // only ASCII letters are lowered, and the blank after "a.exe " means that the name doesn't end
  // in .exe.
  const std::vector<Case> cases = {
      {"Orvex-Ulmar-Launcher.EXE", "orvex-ulmar-launcher"}, {"launcher.exe.exe", "launcher.exe"},
      {".exe", ""},                                         {"exe", "exe"},
      {"ÉLAN.Exe", "Élan"},                                 {"a.exe ", "a.exe "},
  };
  for (const Case& c : cases) EXPECT_EQ(startup::normalize_exe_name(c.name), c.normal) << c.name;
}

TEST(InstanceLockNamesTest, SameNameAllowsForACutShortProcessName) {
  struct Case {
    const char* process;
    const char* lock;
    bool same;
  };
  // Linux keeps only 15 bytes of a process name, so a shorter text counts as the same only at
  // exactly that length. Both sides are normalised first: "Orvex-Ulmar-Lau.exe" becomes the 15
  // bytes "orvex-ulmar-lau" and then matches as a cut name.
  const std::vector<Case> cases = {
      {"orvex-ulmar-launcher", "orvex-ulmar-launcher", true},
      {"ORVEX-Ulmar-Launcher.exe", "orvex-ulmar-launcher", true},
      {"orvex-ulmar-launcher", "Orvex-Ulmar-Launcher.EXE", true},
      {"orvex-ulmar-lau", "orvex-ulmar-launcher", true},      // 15 bytes: the system's cut
      {"orvex-ulmar-la", "orvex-ulmar-launcher", false},      // 14 bytes
      {"orvex-ulmar-launcher", "orvex-ulmar-lau", false},     // only the process side may be cut
      {"orvex-ulmar-lax", "orvex-ulmar-launcher", false},
      {"Orvex-Ulmar-Lau.exe", "orvex-ulmar-launcher.exe", true},
      {"other-program", "orvex-ulmar-launcher", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startup::same_executable_name(c.process, c.lock), c.same) << c.process << " / " << c.lock;
  }
}

class InstanceLockAgeTest : public ::testing::Test {
 protected:
  // Fixed, so that ages don't drift while the tests run. The 250 ms keep it off a whole second,
  // where rounded file times could go unnoticed.
  const system_clock::time_point now_ = sys_days{2025y / March / 1} + 12h + 250ms;

  // The time is set after the write, since writing would stamp the file with the real present. A
  // negative age puts the file in the future.
  fs::path file_aged(const std::string& name, system_clock::duration age) {
    const fs::path file = dir_.write_file(name, "x");
    orvex::test::set_modified_ns(file, duration_cast<nanoseconds>((now_ - age).time_since_epoch()).count());
    return file;
  }

  orvex::test::TempDir dir_;
};

TEST_F(InstanceLockAgeTest, FreshUpToFortyEightHoursIncluded) {
  struct Case {
    const char* name;
    system_clock::duration age;
    bool fresh;
  };
  // The limit itself is still fresh and one nanosecond more is not. That case compiles only where
  // system_clock counts in nanoseconds, because the conversion to a coarser unit is refused.
  const std::vector<Case> cases = {
      {"47 hours", 47h, true},           {"exactly 48 hours", 48h, true}, {"48 hours and 1 ns", 48h + 1ns, false},
      {"49 hours", 49h, false},          {"in the future", -5h, true},    {"now", 0s, true},
  };
  for (const Case& c : cases) EXPECT_EQ(startup::is_lock_fresh(file_aged("lock", c.age), now_), c.fresh) << c.name;
  // A lock that isn't there has no age and must not pass as fresh.
  EXPECT_FALSE(startup::is_lock_fresh(dir_ / "missing", now_));
}

TEST_F(InstanceLockAgeTest, OnlyTemporariesOlderThanFortyEightHoursGo) {
  // The first three go: any text may follow the dash, even none. Exactly 48 hours stays, in line
  // with the freshness rule.
  file_aged("launcher-instance.lock.tmp-123", 48h + 1s);
  file_aged("launcher-instance.lock.tmp-anything", 100h);
  file_aged("launcher-instance.lock.tmp-", 49h);
  file_aged("launcher-instance.lock.tmp-47h", 47h);
  file_aged("launcher-instance.lock.tmp-48h", 48h);
  file_aged("launcher-instance.lock.tmp-future", -1h);
  // This one and the next three are old enough to go, so it is their names alone that keep them.
  file_aged("launcher-instance.lock", 100h);
  file_aged("launcher-instance.lock.tmp", 100h);
  file_aged("x-launcher-instance.lock.tmp-1", 100h);
  file_aged("launcher-instance.lock.tmp-\xff", 100h);  // not UTF-8: not ours to judge
  // An old link is judged by its own time, and removed as a link.
  const fs::path target = file_aged("target", 1h);
  fs::create_symlink(target, dir_ / "launcher-instance.lock.tmp-link");
  const auto link_time = duration_cast<nanoseconds>((now_ - 72h).time_since_epoch()).count();
  // The link is 72 hours old and its target one hour; judged by the target, the link would stay.
  orvex::test::set_modified_ns(dir_ / "launcher-instance.lock.tmp-link", link_time);

  startup::remove_old_lock_temporaries(dir_.path(), startup::kLockFileName, now_);

  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_.path())) left.insert(entry.path().filename().string());
  // The target in this list shows that removing the link did not remove the file behind it.
  EXPECT_EQ(left, (std::set<std::string>{"launcher-instance.lock.tmp-47h", "launcher-instance.lock.tmp-48h",
                                         "launcher-instance.lock.tmp-future", "launcher-instance.lock",
                                         "launcher-instance.lock.tmp", "x-launcher-instance.lock.tmp-1",
                                         "launcher-instance.lock.tmp-\xff", "target"}));
}

TEST_F(InstanceLockAgeTest, AMissingFolderIsNoError) {
  // Nothing to compare here: the call passes by returning without an exception.
  startup::remove_old_lock_temporaries(dir_ / "missing", startup::kLockFileName, now_);
  EXPECT_EQ(startup::lock_temporary_name(4321), "launcher-instance.lock.tmp-4321");
}

}  // namespace
