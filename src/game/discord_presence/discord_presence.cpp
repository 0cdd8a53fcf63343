/*
 * Records each presence change under the state mutex, then hands its generation to a worker on the
 * blocking pool. The state, the connection slot and the configuration are shared with those
 * workers. Clearing at quit is the exception: it works on the calling thread, and only if the
 * connection is free.
 */
#include "game/discord_presence/discord_presence.hpp"

#include <utility>

#include "base/runtime/thread_pool.hpp"

namespace orvex::discord_presence {

DiscordPresence::DiscordPresence() : DiscordPresence(default_discord_ipc_config()) {}

DiscordPresence::DiscordPresence(DiscordIpcConfig config)
    : handles_{
          .presence_state = std::make_shared<runtime::PoisonMutex<PresenceState>>(),
          .ipc_client = std::make_shared<runtime::PoisonMutex<IpcSlot>>(),
          .config = std::make_shared<const DiscordIpcConfig>(std::move(config)),
      } {}

// The lock is released on return, before a worker is started, so the worker does not find it held
// by this change.
template <class Update>
std::uint64_t DiscordPresence::change(Update&& update) {
  auto state = handles_.presence_state->lock();
  if (!state) return 0;
  update(**state);
  return ++(*state)->generation;
}

void DiscordPresence::start_worker(std::uint64_t generation) const {
  try {
    // The handles are copied into the job, so a worker can outlive this object.
    runtime::blocking_pool().spawn_detached(
        [handles = handles_, generation] { presence_worker(handles, generation); });
  } catch (...) {
    // No thread could be started: this change is not shown; the next one tries again.
  }
}

void DiscordPresence::set_presence_enabled(bool enabled) {
  start_worker(change([enabled](PresenceState& s) {
    s.enabled = enabled;
    // Enabling leaves a launching or in-game phase alone; only a cleared one goes back to
    // preparing.
    if (enabled && std::holds_alternative<Cleared>(s.phase)) s.phase = Preparing{};
  }));
}

void DiscordPresence::set_presence_launching() {
  start_worker(change([](PresenceState& s) { s.phase = Launching{}; }));
}

void DiscordPresence::set_presence_in_game(std::int64_t started_at_ms) {
  start_worker(change([started_at_ms](PresenceState& s) { s.phase = InGame{.started_at_ms = started_at_ms}; }));
}

void DiscordPresence::clear_presence() {
  start_worker(change([](PresenceState& s) { s.phase = Cleared{}; }));
}

void DiscordPresence::clear_presence_now() {
  const std::uint64_t generation = change([](PresenceState& s) { s.phase = Cleared{}; });
  // Never wait here: the quit path must not hang on a Discord socket. A busy worker is stale now.
  auto slot = handles_.ipc_client->try_lock();
  if (!slot) return;
  // A change made since the lock was released has its own worker, so the connection is left to
  // that one.
  if (!is_current_generation(*handles_.presence_state, generation)) return;
  try {
    close_presence_client(**slot, DiscordIpcClient::Reply::no_wait);
  } catch (...) {
  }
}

}  // namespace orvex::discord_presence
