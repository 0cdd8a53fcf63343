// The session lock as the sync reads it: live, dead and reused process ids, unreadable files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/platform/clock.hpp"
#include "base/platform/process_start_time.hpp"
#include "base/records/record.hpp"
#include "game/launch/minecraft_session_lock.hpp"
#include "support/process_probe.hpp"
#include "support/temp_dir.hpp"
#include "support/umask_for.hpp"

namespace orvex::launch {
namespace {

namespace fs = std::filesystem;
using test::dead_pid;
using namespace std::chrono_literals;

// Serialises a real lock record, so the cases differ in pid and start time alone; the log path is
// fixed and no check depends on it.
std::string lock_text(std::uint32_t pid, std::chrono::system_clock::time_point started) {
  return records::to_pretty(records::MinecraftSessionLock{pid, "/logs/minecraft.log", records::UtcTime::from(started)});
}

// A pid alone does not identify a game, because the system hands old pids out again, so the start
// time settles it. The test process plays the live game. With S as its start, a lock dated S+1s
// was written by a process that was already running and holds; a lock dated S-1h is older than the
// process that now has the pid, so it is stale.
TEST(SessionLock, CheckByProcessAndItsStartTime) {
  test::TempDir data;
  const platform::DataDir dir = data.path();
  const auto self = static_cast<std::uint32_t>(::getpid());
  const auto self_start = platform::process_start_time(::getpid());
  // Fatal on failure, since the case table below dereferences the start time.
  ASSERT_TRUE(self_start) << self_start.error();
  struct Case {
    const char* name;
    std::string text;  // empty: no file
    bool running;
    bool kept;
  };
  // Pid 4,000,000,000 fits the record's unsigned field but not a signed 32-bit pid, where it would
  // turn negative. It has to count as not running instead of being handed on as some other process
  // or group.
  const Case cases[] = {
      {"no lock", "", false, false},
      {"live game", lock_text(self, *self_start + 1s), true, true},
      {"dead game", lock_text(dead_pid(), *self_start), false, false},
      {"pid reused by a process started after the lock", lock_text(self, *self_start - 1h), false, false},
      {"pid out of range", lock_text(4'000'000'000u, *self_start), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A kept lock stays on disk after its case, so the folder is emptied first; removing an absent
    // file is no error.
    fs::remove(data / kSessionLockFileName);
    if (!c.text.empty()) data.write_file(kSessionLockFileName, c.text);
    auto running = check_session_lock(dir);
    // "Not running" is a successful answer holding false, which is why success is asserted before
    // the value is read.
    ASSERT_TRUE(running) << running.error().outermost();
    EXPECT_EQ(*running, c.running);
    // The check also cleans up: a stale lock is deleted by the call that finds it stale, a live
    // one stays.
    EXPECT_EQ(fs::exists(data / kSessionLockFileName), c.kept);
  }
}

// When the lock can't be read nobody knows whether a game runs, so the answer is an error rather
// than false, and the evidence is left on disk.
TEST(SessionLock, UnreadableLocksAreErrorsAndStay) {
  test::TempDir data;
  const platform::DataDir dir = data.path();
  const fs::path path = data / kSessionLockFileName;
  // The object is never closed, so reading succeeds and parsing fails.
  data.write_file(kSessionLockFileName, "{\"pid\": 1");
  auto running = check_session_lock(dir);
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error().outermost(), "parse " + path.string());
  EXPECT_TRUE(fs::exists(path));

  // The file has to go before a folder can take its name.
  fs::remove(path);
  fs::create_directory(path);  // a folder where the file should be
  running = check_session_lock(dir);
  ASSERT_FALSE(running);
  // A folder fails one step earlier than bad JSON, hence "read" and not "parse".
  EXPECT_EQ(running.error().outermost(), "read " + path.string());
  EXPECT_TRUE(fs::exists(path));
}

// Release compares the caller's pid with the one in the lock, so a late release from one launch
// can't drop the lock of another game still running.
TEST(SessionLock, ReleaseKeepsAnotherLiveGamesLock) {
  test::TempDir data;
  const platform::DataDir dir = data.path();
  const auto self = static_cast<std::uint32_t>(::getpid());
  const auto start = *platform::process_start_time(::getpid());
  data.write_file(kSessionLockFileName, lock_text(self, start + 1s));
  // self + 1 need not be a running process; it just has to differ from the pid in the lock.
  // Leaving the lock alone still counts as success.
  ASSERT_TRUE(release_session_lock(dir, self + 1));
  EXPECT_TRUE(fs::exists(data / kSessionLockFileName));
  ASSERT_TRUE(release_session_lock(dir, self));
  EXPECT_FALSE(fs::exists(data / kSessionLockFileName));
  EXPECT_TRUE(release_session_lock(dir, self));  // nothing left: still a success
}

TEST(SessionLock, WriteIsExactAndNamesWhatFailed) {
  test::TempDir data;
  // A fixed clock makes the text predictable: the last three digits, 120, are the milliseconds
  // seen as ".120Z" below.
  const platform::FakeClock clock(std::chrono::system_clock::time_point(std::chrono::milliseconds(1'797'463'805'120)));
  // Nothing here creates this folder, so the first write has to.
  const fs::path dir = data / "data";
  {
    // The pid and log path in it are trusted by a restarted launcher and the sync: no other user
    // may rewrite them, whatever the umask.
    const test::UmaskFor loose(0);
    ASSERT_TRUE(write_session_lock(dir, 4242, "/logs/minecraft-20261216-233005.log", clock));
  }
  struct stat info {};
  ASSERT_EQ(::lstat((dir / kSessionLockFileName).c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(data.read_file("data/minecraft-session.json"),
            "{\n  \"pid\": 4242,\n  \"logPath\": \"/logs/minecraft-20261216-233005.log\",\n"
            "  \"startedAt\": \"2026-12-16T23:30:05.120Z\"\n}");
  EXPECT_FALSE(fs::exists(dir / "minecraft-session.json.tmp"));
  // Rewritten whole by the next game.
  ASSERT_TRUE(write_session_lock(dir, 7, "/l", clock));
  EXPECT_EQ(read_session_lock(dir).value()->pid, 7u);

  struct Case {
    const char* name;
    fs::path data_dir;
    const char* in_the_way;  // a folder made at this name under the data folder
    std::string text;
  };
  // A plain file in the folder's path makes mkdir fail below it.
  data.write_file("file", "");
  const Case cases[] = {
      {"data folder under a file", data / "file/data", nullptr, "mkdir " + (data / "file/data").string()},
      {"temporary name taken by a folder", dir, "minecraft-session.json.tmp",
       "write " + (dir / "minecraft-session.json.tmp").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.in_the_way) fs::create_directories(c.data_dir / c.in_the_way);
    auto written = write_session_lock(c.data_dir, 1, "/l", clock);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().outermost(), c.text);
    EXPECT_EQ(written.error().messages().size(), 2u) << "the system's reason kept under it";
  }
  // The second case aimed at this same folder with pid 1. It failed at the temporary name, before
  // the real lock was touched.
  EXPECT_EQ(read_session_lock(dir).value()->pid, 7u) << "a failed write leaves the lock as it was";
}

TEST(SessionLock, ProcessLiveness) {
  EXPECT_TRUE(is_process_alive(static_cast<std::uint32_t>(::getpid())));
  EXPECT_FALSE(is_process_alive(dead_pid()));
  // 0x80000000 is one above the largest signed 32-bit pid, so a plain cast would make it negative.
  EXPECT_FALSE(is_process_alive(0x8000'0000u));
}

}  // namespace
}  // namespace orvex::launch
