// The slow half of every presence change: connect to Discord and show the newest state, on the
// blocking pool. Only the worker of the newest change acts; older ones stop at a generation check.
//
// Lock order: `ipc_client` before `presence_state` when both are held (only inside
// is_current_generation); nothing waits for `ipc_client` while holding `presence_state`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "game/discord_presence/ipc_client.hpp"
#include "game/discord_presence/presence_state.hpp"
#include "base/runtime/poison_mutex.hpp"

namespace orvex::discord_presence {

// The open connection to Discord, if any.
using IpcSlot = std::optional<DiscordIpcClient>;

// What every worker shares with the presence that started it.
struct PresenceHandles {
  std::shared_ptr<runtime::PoisonMutex<PresenceState>> presence_state;
  std::shared_ptr<runtime::PoisonMutex<IpcSlot>> ipc_client;
  std::shared_ptr<const DiscordIpcConfig> config;
};

// Applies the state of change `generation` if it is still the newest. Every failure is dropped.
void presence_worker(const PresenceHandles& handles, std::uint64_t generation);

// True when `generation` is not 0 and is the state's current one; false when the mutex is poisoned.
bool is_current_generation(runtime::PoisonMutex<PresenceState>& presence_state, std::uint64_t generation);

// Empties the slot; a connection that was in it has its activity cleared and is closed (errors
// ignored). `reply` no_wait is for the quit path, which must not wait on Discord's answer.
void close_presence_client(IpcSlot& slot, DiscordIpcClient::Reply reply = DiscordIpcClient::Reply::wait);

}  // namespace orvex::discord_presence
