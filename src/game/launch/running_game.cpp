#include "game/launch/running_game.hpp"

#include <sys/types.h>

#include <limits>
#include <optional>

#include "base/platform/process_spawn.hpp"
#include "base/runtime/poison_mutex.hpp"

namespace orvex::launch {

using runtime::kStateLockPoisoned;

bool is_tracked_game_alive(const LaunchServices& services) {
  std::optional<std::uint32_t> pid;
  {
    auto guard = services.running_pid->lock();
    if (!guard) return false;
    pid = **guard;
  }
  return pid && is_process_alive(*pid);
}

std::expected<bool, std::string> is_minecraft_running(const LaunchServices& services) {
  std::optional<std::uint32_t> pid;
  {
    auto guard = services.running_pid->lock();
    if (!guard) return std::unexpected(std::string(kStateLockPoisoned));
    pid = **guard;
  }
  if (pid && is_process_alive(*pid)) return true;
  return check_session_lock(services.data_dir).value_or(false);
}

std::expected<bool, std::string> stop_minecraft(const LaunchServices& services) {
  std::uint32_t pid = 0;
  bool killed = false;
  {
    // Held from the check to the kill: the exit watcher reaps the game under this lock, so the pid
    // signalled is still our unreaped child and its group cannot have been handed to another.
    auto guard = services.running_pid->lock();
    if (!guard) return std::unexpected(std::string(kStateLockPoisoned));
    if (!**guard) return false;
    pid = ***guard;
    const bool in_range = pid <= static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max());
    if (in_range && platform::child_still_running(static_cast<pid_t>(pid))) {
      if (!platform::kill_process_group(static_cast<pid_t>(pid))) return false;
      killed = true;
    }
    **guard = std::nullopt;
  }
  {
    auto guard = services.game_log_path->lock();
    if (!guard) return std::unexpected(std::string(kStateLockPoisoned));
    **guard = std::nullopt;
  }
  (void)release_session_lock(services.data_dir, pid);
  return killed;
}

}  // namespace orvex::launch
