#include "game/discord_presence/presence_worker.hpp"

#include <unistd.h>

#include "game/discord_presence/presence_activity.hpp"

namespace orvex::discord_presence {
namespace {

std::int64_t launcher_pid() { return static_cast<std::int64_t>(::getpid()); }

void drop_connection(IpcSlot& slot) {
  if (slot) (void)slot->close();
  slot.reset();
}

void run_worker(const PresenceHandles& handles, std::uint64_t generation) {
  PresenceState seen;
  {
    auto state = handles.presence_state->lock();
    if (!state) return;
    seen = **state;
  }
  // A newer change exists: its own worker acts.
  if (generation == 0 || generation != seen.generation) return;

  auto slot_guard = handles.ipc_client->lock();
  if (!slot_guard) return;
  if (!is_current_generation(*handles.presence_state, generation)) return;
  IpcSlot& slot = **slot_guard;

  if (std::holds_alternative<Cleared>(seen.phase) || !seen.enabled) {
    close_presence_client(slot);
    return;
  }

  // A connection kept from an earlier change may have been closed by Discord since (restart,
  // quit): that is no failed update, so open a fresh one instead of sending into a dead socket.
  if (slot && !slot->still_open()) slot.reset();
  if (!slot) {
    auto client = DiscordIpcClient::connect(*handles.config);
    if (!client) return;  // the next change tries again
    if (!is_current_generation(*handles.presence_state, generation)) {
      (void)client->close();
      return;
    }
    slot = std::move(*client);
  }

  const auto activity = build_presence_activity(seen.phase);
  if (!activity || !slot->set_activity(launcher_pid(), *activity)) drop_connection(slot);
}

}  // namespace

bool is_current_generation(runtime::PoisonMutex<PresenceState>& presence_state, std::uint64_t generation) {
  if (generation == 0) return false;
  auto state = presence_state.lock();
  return state && (*state)->generation == generation;
}

void close_presence_client(IpcSlot& slot, DiscordIpcClient::Reply reply) {
  std::optional<DiscordIpcClient> client = std::move(slot);
  slot.reset();
  if (!client) return;
  (void)client->clear_activity(launcher_pid(), reply);
  (void)client->close();
}

void presence_worker(const PresenceHandles& handles, std::uint64_t generation) {
  // Runs detached on the blocking pool: nothing may escape to the pool's report, and nothing is logged.
  try {
    run_worker(handles, generation);
  } catch (...) {
  }
}

}  // namespace orvex::discord_presence
