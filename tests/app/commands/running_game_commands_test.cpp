// is_minecraft_running and stop_minecraft as the page calls them, over what memory and the session
// lock may hold.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/records/record.hpp"
#include "game/launch/minecraft_session_lock.hpp"
#include "support/command_caller.hpp"
#include "support/process_probe.hpp"

namespace orvex::commands {
namespace {

namespace fs = std::filesystem;
using test::dead_pid;

// The pid is the one part of the lock that the rows vary; log path and start time are just filled
// in to make the record complete.
std::string lock_naming(std::uint32_t pid) {
  return records::to_pretty(records::MinecraftSessionLock{pid, "/logs/minecraft-20261216-233005.log",
                                                          records::UtcTime::from(std::chrono::system_clock::now())});
}

TEST(RunningGameCommands, AnswersOverMemoryAndTheLock) {
  // Using the test's own pid means that a stop command which signalled this process would take the
  // test run down with it.
  const auto self = static_cast<std::uint32_t>(::getpid());  // alive, and no game of ours
  const std::uint32_t dead = dead_pid();
  struct Case {
    const char* name;
    std::optional<std::string> lock;     // none: no file
    std::optional<std::uint32_t> memory;  // the recorded game
    bool poisoned;
    std::string running;  // is_minecraft_running's answer, then stop_minecraft's
    std::string stopped;
    bool lock_kept;
  };
  // A lock naming a dead process is gone after the two calls, but one that cannot be parsed stays,
  // though both answer false. The live process that is no game of ours counts as running, yet stop
  // answers false and leaves its lock.
  const Case cases[] = {
      {"nothing", std::nullopt, std::nullopt, false, "false", "false", false},
      {"lock naming a dead process", lock_naming(dead), std::nullopt, false, "false", "false", false},
      {"lock naming a live process that is no game of ours", lock_naming(self), std::nullopt, false, "true", "false",
       true},
      {"lock of invalid JSON", std::string("{\"pid\": "), std::nullopt, false, "false", "false", true},
      {"recorded game ended, its lock left", lock_naming(dead), dead, false, "false", "false", false},
      {"state poisoned", lock_naming(self), self, true, "error:State lock poisoned", "error:State lock poisoned",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each row keeps recorded pids, lock files and poisoning from reaching the
    // next one.
    test::AppFixture fx;
    const fs::path lock = fx.data / launch::kSessionLockFileName;
    if (c.lock) fx.data.write_file(launch::kSessionLockFileName, *c.lock);
    **fx.app->app_state->running_pid->lock() = c.memory;
    // The log path is filled along with the pid, so that the check after the stop has something to
    // see cleared.
    if (c.memory) **fx.app->app_state->game_log_path->lock() = "/logs/minecraft-20261216-233005.log";
    // Poisoning comes last, because the memory above is set through the same lock. The poisoned
    // row also skips the later reads of it.
    if (c.poisoned) fx.app->app_state->running_pid->poison();

    EXPECT_EQ(test::call_command_text(fx.app, "is_minecraft_running", "{}"), c.running);
    if (!c.poisoned) {
      EXPECT_EQ(**fx.app->app_state->running_pid->lock(), c.memory) << "is_minecraft_running changes no memory";
    }
    // Stop has to run second: it clears the recorded pid, which the check above expects unchanged.
    EXPECT_EQ(test::call_command_text(fx.app, "stop_minecraft", "{}"), c.stopped);
    // The file is looked at after both commands, so the result is their joint effect.
    EXPECT_EQ(fs::exists(lock), c.lock_kept);
    if (!c.poisoned) {
      EXPECT_EQ(**fx.app->app_state->running_pid->lock(), std::nullopt);
      EXPECT_EQ(**fx.app->app_state->game_log_path->lock(), std::nullopt);
    }
  }
}

}  // namespace
}  // namespace orvex::commands
