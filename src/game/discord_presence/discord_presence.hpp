// The Discord activity presence: the managed state the host registers at start-up.
//
// Every operation only updates a small record and bumps its generation; connecting to Discord and
// sending the activity happen on the blocking pool in a worker that applies the newest state only.
// Nothing is written to disk and nothing is logged; every Discord failure is dropped.
#pragma once

#include <cstdint>
#include <memory>

#include "game/discord_presence/ipc_client.hpp"
#include "game/discord_presence/presence_state.hpp"
#include "game/discord_presence/presence_worker.hpp"
#include "base/runtime/poison_mutex.hpp"

namespace orvex::discord_presence {

class DiscordPresence {
 public:
  // The build's Discord application and the socket folders of the process environment.
  DiscordPresence();
  explicit DiscordPresence(DiscordIpcConfig config);

  // None of these waits for Discord.
  void set_presence_enabled(bool enabled);
  void set_presence_launching();
  void set_presence_in_game(std::int64_t started_at_ms);
  void clear_presence();
  // Clears on the calling thread when no worker holds the connection; otherwise returns at once
  // (the busy worker is no longer current and shows nothing more).
  void clear_presence_now();

  // The two shared handles, cloned into every worker.
  const std::shared_ptr<runtime::PoisonMutex<PresenceState>>& presence_state() const {
    return handles_.presence_state;
  }
  const std::shared_ptr<runtime::PoisonMutex<IpcSlot>>& ipc_client() const { return handles_.ipc_client; }

 private:
  // Applies `update` under the state mutex and bumps; answers the change's generation (0 when poisoned).
  template <class Update>
  std::uint64_t change(Update&& update);
  void start_worker(std::uint64_t generation) const;

  PresenceHandles handles_;
};

}  // namespace orvex::discord_presence
