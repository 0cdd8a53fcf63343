// launch_minecraft's first steps called directly: a synchronisation met before or after the wait
// for the sync lock.
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "game/launch/launch_command.hpp"
#include "support/bounded_wait.hpp"

namespace orvex::launch {
namespace {

const std::string kSyncRunning =
    "Une synchronisation du modpack est en cours. Attendez sa fin avant de lancer Minecraft.";

// Whether thread `tid` of this process is asleep in futex(2), as a thread waiting for a lock is.
bool blocked_in_futex(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  in >> number;
  return in && number == SYS_futex;
}

TEST(LaunchCommandSteps, ASynchronisationMetAfterTheWaitRefuses) {
  LaunchServices services;
  services.sync_in_progress = std::make_shared<std::atomic<bool>>(false);
  services.sync_lock = std::make_shared<runtime::SyncLock>();
  records::LaunchRequest request;
  request.auth.mode = "custom";

  auto held = services.sync_lock->lock();
  std::atomic<pid_t> tid{0};
  std::optional<std::expected<records::LaunchResult, std::string>> answer;
  std::thread launch([&] {
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    answer = run_launch_minecraft(services, request);
  });
  // Past the first check (the flag was clear) and waiting for the lock.
  test::wait_for_state([&] { return tid != 0 && blocked_in_futex(tid); }, "the launch waiting for the sync lock");
  services.sync_in_progress->store(true);
  held.unlock();
  launch.join();
  ASSERT_TRUE(answer);
  ASSERT_FALSE(*answer);
  EXPECT_EQ(answer->error(), kSyncRunning);
  EXPECT_FALSE(services.sync_lock->is_locked()) << "the refusal kept the lock";
}

}  // namespace
}  // namespace orvex::launch
