// The one body of the four sync commands: refuse beside another sync or a running game, check the
// install path, the signed manifest and its anti-replay floor, verify what is installed, ask for a
// delta, plan, fetch into staging, check and apply with a backup, verify again, remove what the
// manifest no longer lists, record the install and tell the page throughout.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/platform/clock.hpp"
#include "base/platform/dirs.hpp"
#include "base/platform/env.hpp"
#include "base/runtime/poison_mutex.hpp"
#include "base/runtime/sync_lock.hpp"
#include "net/http/test_settings_ref.hpp"
#include "net/transfer/file_download.hpp"
#include "sync/modpack_sync/sync_events_emit.hpp"
#include "sync/modpack_sync/sync_progress.hpp"
#include "sync/modpack_sync/sync_records.hpp"
#include "sync/paths/path_guards.hpp"

namespace orvex::modpack_sync {

inline constexpr const char* kSyncAlreadyRunning = "Une synchronisation du modpack est déjà en cours.";
inline constexpr const char* kGameStillRunning =
    "Minecraft est encore en cours d'exécution. Fermez le jeu complètement avant de synchroniser le modpack afin "
    "d'éviter des fichiers verrouillés ou corrompus.";

// What tests change in a sync; the launcher leaves every member empty.
struct SyncHooks {
  http::TestSettingsRef http_test;            // the delta, bundle and file clients
  platform::EnvLookup env;                      // empty: the process environment
  transfer::Pause pause;                        // empty: real pauses between attempts
  platform::SteadyNow now;                      // empty: the steady clock

  static SyncHooks from_build() { return {}; }
};

// What the body needs from the host, handed in by the command layer.
struct SyncServices {
  platform::DataDir data_dir;
  std::function<paths::AllowedRoots()> allowed_roots;
  EventEmitter emit;
  // True when the session lock names a live game; its errors are ignored.
  std::function<std::expected<bool, std::string>()> check_session_lock;
  std::shared_ptr<runtime::SyncLock> sync_lock;
  std::shared_ptr<std::atomic<bool>> sync_in_progress;
  std::shared_ptr<runtime::PoisonMutex<std::optional<std::uint32_t>>> running_pid;
  SyncHooks hooks;
};

// Sets the flag from false to true; the guard sets it back when it goes.
class SyncFlagGuard {
 public:
  explicit SyncFlagGuard(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  SyncFlagGuard(SyncFlagGuard&&) noexcept = default;
  SyncFlagGuard& operator=(SyncFlagGuard&&) noexcept = default;
  ~SyncFlagGuard() {
    if (flag_) flag_->store(false);
  }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};
std::expected<SyncFlagGuard, std::string> acquire_sync_flag(const std::shared_ptr<std::atomic<bool>>& flag);

// Whether a process with that id exists now; false for none and for ids above 2^31 - 1.
bool is_pid_alive(std::optional<std::uint32_t> pid);

std::expected<records::SyncResult, std::string> run_modpack_sync(const SyncServices& services,
                                                                 const records::SyncRequest& request, bool force_full);

}  // namespace orvex::modpack_sync
