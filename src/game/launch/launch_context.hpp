// What a launch is handed: the host's services (folders, shared state, gate, presence, client) and
// the one request it turns into a running game.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/platform/clock.hpp"
#include "base/platform/dirs.hpp"
#include "base/runtime/poison_mutex.hpp"
#include "base/runtime/sync_lock.hpp"
#include "game/discord_presence/discord_presence.hpp"
#include "game/java/java_probe.hpp"
#include "game/launch/launch_gate.hpp"
#include "game/launch/launch_records.hpp"
#include "net/http/http_client.hpp"
#include "net/http/test_settings_ref.hpp"
#include "sync/manifest/manifest.hpp"
#include "sync/paths/path_guards.hpp"

namespace orvex::launch {

// What tests change in a launch; the launcher leaves every member empty.
struct LaunchHooks {
  http::TestSettingsRef http_test;            // the authorisation's client and the asset index
  std::optional<std::string> backend_base_url;  // empty: the build's backend origin
  // The environment the game's is made from, as "NAME=value" entries; empty: the launcher's own.
  std::function<std::vector<std::string>()> environment;
  std::shared_ptr<const platform::Clock> clock;  // empty: the system clock
  std::chrono::milliseconds java_probe_limit = java::kProbeLimit;

  static LaunchHooks from_build() { return {}; }
};

// What the launch needs from the host, handed in by the command layer.
struct LaunchServices {
  platform::DataDir data_dir;
  std::function<paths::AllowedRoots()> allowed_roots;
  std::shared_ptr<runtime::PoisonMutex<std::optional<std::uint32_t>>> running_pid;
  std::shared_ptr<runtime::PoisonMutex<std::optional<std::string>>> game_log_path;
  std::shared_ptr<std::atomic<bool>> sync_in_progress;
  std::shared_ptr<runtime::SyncLock> sync_lock;
  std::shared_ptr<LaunchGateState> launch_gate;                    // null: no gate
  std::shared_ptr<discord_presence::DiscordPresence> presence;    // null: no activity shown
  // The update check run when no verdict is recorded yet; it records the gate itself.
  std::function<std::expected<void, std::string>()> run_update_check;
  std::shared_ptr<http::HttpClient> client;  // the shared 15 s client
  std::string backend_base_url;              // an HTTPS origin, no path
  LaunchHooks hooks;

  const platform::Clock& clock() const { return hooks.clock ? *hooks.clock : platform::system_clock(); }
};

// One authorised launch, owned by the orchestration once handed over.
struct LaunchContext {
  std::string install_dir;  // confined, canonical
  std::string logs_dir;     // <data dir>/logs
  records::LaunchProfile profile;
  records::AuthState auth;
  records::ModpackManifest manifest;  // replaced by the verified one
  std::optional<std::string> manifest_raw;
  std::optional<std::string> java_path;
  std::optional<std::uint32_t> min_memory_mb;
  std::optional<std::uint32_t> max_memory_mb;
  std::vector<std::string> extra_jvm_args;
  bool jvm_optimized = true;
  // Consumed by the game's environment, then wiped.
  std::optional<std::string> launcher_session_token;
  bool require_signature = true;
};

// A started game.
struct GameStarted {
  std::uint32_t pid = 0;
  std::string log_path;
};

}  // namespace orvex::launch
