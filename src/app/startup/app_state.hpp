// AppState: the running game, the instance lock and the synchronisation guard, shared by every command.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/platform/unique_fd.hpp"
#include "base/runtime/poison_mutex.hpp"
#include "base/runtime/sync_lock.hpp"

namespace orvex::startup {

// Each field is its own shared handle, cloned into tasks that outlive the command that started them.
struct AppState {
  std::shared_ptr<runtime::PoisonMutex<std::optional<std::uint32_t>>> running_pid =
      std::make_shared<runtime::PoisonMutex<std::optional<std::uint32_t>>>();
  std::shared_ptr<runtime::PoisonMutex<std::optional<std::string>>> game_log_path =
      std::make_shared<runtime::PoisonMutex<std::optional<std::string>>>();
  // The open instance-lock file; kept open until the exit releases it (release_instance_lock).
  std::shared_ptr<runtime::PoisonMutex<std::optional<platform::UniqueFd>>> instance_lock =
      std::make_shared<runtime::PoisonMutex<std::optional<platform::UniqueFd>>>();
  std::shared_ptr<std::atomic<bool>> sync_in_progress = std::make_shared<std::atomic<bool>>(false);
  // Held by a synchronisation across all of its waits; guards nothing by itself.
  std::shared_ptr<runtime::SyncLock> sync_lock = std::make_shared<runtime::SyncLock>();
};

inline constexpr const char* kLauncherLockStatePoisoned = "launcher lock state poisoned";

}  // namespace orvex::startup
