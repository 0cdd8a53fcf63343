// The presence end to end: operations on DiscordPresence, workers on the blocking pool, the local peer.
#include "game/discord_presence/discord_presence.hpp"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "orvex/build_settings.hpp"
#include "support/bounded_wait.hpp"
#include "support/discord_peer.hpp"

namespace orvex::discord_presence {
namespace {

using test::DiscordPeer;
using test::DiscordPeerOptions;
using test::PeerCommand;
using test::SocketDir;
using namespace std::chrono_literals;

// Waits until no worker of `presence` is queued or running: each holds a copy of the shared handles.
// A worker answered by the peer has had its command recorded, so "nothing more happens" is checked
// once they are all gone, not after some time.
bool workers_done(const DiscordPresence& presence) {
  return test::reached_within([&] { return presence.presence_state().use_count() <= 1; }, 10s);
}

// Whether a thread of this program is parked in the kernel on a lock inside `object`: in a futex
// wait whose address lies within it (a contended std::mutex waits on its own first word). A worker
// that has read its state and queued for the connection is such a thread; the worker that holds the
// connection waits in poll, not there.
template <class T>
bool thread_parked_on(const T& object) {
  const auto begin = reinterpret_cast<std::uintptr_t>(&object);
  const auto end = begin + sizeof(T);
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream in(task.path() / "syscall");
    long number = -1;
    std::string address;
    if (!(in >> number >> address) || number != SYS_futex) continue;
    const auto at = static_cast<std::uintptr_t>(std::stoull(address, nullptr, 16));
    if (at >= begin && at < end) return true;
  }
  return false;
}

constexpr std::int64_t launch_time_ms = 1718000000123;

DiscordIpcConfig presence_config_for(const std::filesystem::path& folder) {
  DiscordIpcConfig config = default_discord_ipc_config();
  config.folders = {folder};
  return config;
}

std::string member_text(const PeerCommand& command, std::string_view key) {
  if (!command.activity) return "<no activity>";
  const json::Value* member = command.activity->find(key);
  if (member == nullptr) return "<absent>";
  return member->is_string() ? *member->if_string() : "<not a string>";
}

const json::Value* start_time(const PeerCommand& command) {
  if (!command.activity) return nullptr;
  const json::Value* timestamps = command.activity->find("timestamps");
  return timestamps != nullptr ? timestamps->find("start") : nullptr;
}

class DiscordPresenceTest : public ::testing::Test {
 protected:
  // Waits for the n-th command (counted from 1) and returns it.
  PeerCommand command(DiscordPeer& peer, std::size_t n) {
    EXPECT_TRUE(peer.wait_for_commands(n)) << "command " << n << " never arrived";
    const auto commands = peer.commands();
    if (commands.size() < n) return {};
    EXPECT_EQ(commands[n - 1].pid, ::getpid());
    return commands[n - 1];
  }

  SocketDir dir;
  DiscordPresence presence{presence_config_for(dir.path())};
};

TEST_F(DiscordPresenceTest, QuickSuccessionSendsOnlyTheLastActivity) {
  struct Case {
    const char* name;
    bool first_worker_in_handshake;  // else the changes come before any worker has run far
  };
  for (const Case& c : {Case{"changes made at once", false}, Case{"first worker already connecting", true}}) {
    SCOPED_TRACE(c.name);
    SocketDir folder;
    DiscordPresence fresh(presence_config_for(folder.path()));
    // Discord answers no handshake until the three changes are made, however fast a worker is.
    DiscordPeer peer(folder.path(), {.handshake = DiscordPeerOptions::Handshake::hold});
    fresh.set_presence_enabled(true);
    if (c.first_worker_in_handshake) {
      ASSERT_TRUE(peer.wait_for_handshakes(1));
    }
    fresh.set_presence_launching();
    fresh.set_presence_in_game(launch_time_ms);
    peer.release_handshakes();

    const PeerCommand shown = command(peer, 1);
    EXPECT_EQ(member_text(shown, "state"), "En aventure sur Orvex Ulmar");
    ASSERT_TRUE(workers_done(fresh));
    EXPECT_EQ(peer.commands().size(), 1u);
    EXPECT_EQ(peer.handshake_client_ids().front(), build::discord_application_id);
  }
}

TEST_F(DiscordPresenceTest, WorkerQueuedBehindABusyConnectionStopsWhenSuperseded) {
  DiscordPeer peer(dir.path(), {});
  presence.set_presence_enabled(true);
  ASSERT_TRUE(peer.wait_for_commands(1));
  (void)presence.ipc_client()->lock();  // that worker has had its reply

  peer.hold_replies();
  presence.set_presence_launching();
  ASSERT_TRUE(peer.wait_for_commands(2));  // its worker now holds the connection, waiting for the reply
  presence.set_presence_in_game(launch_time_ms);
  // The in-game worker has read its state, still current, and queues on the busy connection.
  test::wait_for_state([&] { return thread_parked_on(*presence.ipc_client()); },
                       "the in-game worker queued on the busy connection");
  presence.set_presence_enabled(false);
  peer.release_replies();

  ASSERT_TRUE(peer.wait_for_disconnects(1));
  const auto commands = peer.commands();
  ASSERT_EQ(commands.size(), 3u) << "the superseded in-game activity must not be sent";
  EXPECT_FALSE(commands[2].activity.has_value()) << commands[2].raw;
}

TEST_F(DiscordPresenceTest, NeverEnabledShowsNothing) {
  DiscordPeer peer(dir.path(), {});
  presence.set_presence_launching();
  presence.set_presence_in_game(launch_time_ms);
  presence.clear_presence();
  presence.set_presence_launching();
  ASSERT_TRUE(workers_done(presence));
  EXPECT_EQ(peer.connections(), 0u);
}

TEST_F(DiscordPresenceTest, DiscordStartedLaterShowsTheNextChange) {
  presence.set_presence_enabled(true);  // nobody listens: dropped silently
  ASSERT_TRUE(workers_done(presence));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  DiscordPeer peer(dir.path(), {});

  presence.set_presence_launching();
  // The change made after Discord started is the one shown.
  ASSERT_TRUE(peer.wait_for([](const std::vector<PeerCommand>& commands) {
    return !commands.empty() && member_text(commands.back(), "state") == "Lance Minecraft";
  }));
  EXPECT_EQ(peer.commands().back().pid, ::getpid());
}

TEST_F(DiscordPresenceTest, ReEnablingDuringAGameShowsItsLaunchTime) {
  DiscordPeer peer(dir.path(), {});
  presence.set_presence_enabled(true);
  EXPECT_EQ(member_text(command(peer, 1), "state"), "Prépare son aventure");
  presence.set_presence_in_game(launch_time_ms);
  EXPECT_EQ(member_text(command(peer, 2), "state"), "En aventure sur Orvex Ulmar");

  presence.set_presence_enabled(false);
  const PeerCommand cleared = command(peer, 3);
  EXPECT_FALSE(cleared.activity.has_value()) << cleared.raw;
  ASSERT_TRUE(peer.wait_for_disconnects(1));
  EXPECT_EQ(peer.close_frames(), 1u);

  presence.set_presence_enabled(true);
  const PeerCommand again = command(peer, 4);
  EXPECT_EQ(again.connection, 2u);
  EXPECT_EQ(member_text(again, "state"), "En aventure sur Orvex Ulmar");
  EXPECT_EQ(member_text(again, "details"), "<absent>");
  ASSERT_NE(start_time(again), nullptr) << again.raw;
  EXPECT_EQ(*start_time(again), json::Value(launch_time_ms));
}

TEST_F(DiscordPresenceTest, EnablingAfterAGameExitShowsPreparing) {
  DiscordPeer peer(dir.path(), {});
  presence.set_presence_enabled(true);
  ASSERT_TRUE(peer.wait_for_commands(1));
  presence.set_presence_in_game(launch_time_ms);
  ASSERT_TRUE(peer.wait_for_commands(2));
  presence.clear_presence();  // the game exited
  EXPECT_FALSE(command(peer, 3).activity.has_value()) << "the exit clears the activity";
  ASSERT_TRUE(peer.wait_for_disconnects(1));

  presence.set_presence_enabled(true);
  const PeerCommand shown = command(peer, 4);
  EXPECT_EQ(member_text(shown, "state"), "Prépare son aventure");
  EXPECT_EQ(member_text(shown, "details"), "Orvex Ulmar");
  EXPECT_EQ(start_time(shown), nullptr);
}

TEST_F(DiscordPresenceTest, StaleSocketIsSkippedForTheLiveOne) {
  test::make_stale_socket(dir.path() / "discord-ipc-0");
  DiscordPeer peer(dir.path(), {.index = 1});
  presence.set_presence_enabled(true);
  EXPECT_EQ(member_text(command(peer, 1), "state"), "Prépare son aventure");
}

TEST_F(DiscordPresenceTest, DroppedConnectionIsReopenedByTheNextChange) {
  DiscordPeer peer(dir.path(), {.drop_after_commands = 1});
  presence.set_presence_enabled(true);
  EXPECT_EQ(command(peer, 1).connection, 1u);
  ASSERT_TRUE(peer.wait_for_disconnects(1));

  presence.set_presence_launching();
  const PeerCommand shown = command(peer, 2);
  EXPECT_EQ(shown.connection, 2u);
  EXPECT_EQ(member_text(shown, "state"), "Lance Minecraft");
}

TEST_F(DiscordPresenceTest, ClearNowClearsOnTheCallingThreadWhenTheConnectionIsFree) {
  DiscordPeer peer(dir.path(), {});
  presence.set_presence_enabled(true);
  ASSERT_TRUE(peer.wait_for_commands(1));
  (void)presence.ipc_client()->lock();  // the worker has had its answer and let go of the connection

  presence.clear_presence_now();
  {
    auto slot = presence.ipc_client()->try_lock();
    ASSERT_TRUE(slot.has_value());
    EXPECT_FALSE((*slot)->has_value()) << "the connection is closed before clear_presence_now returns";
  }
  ASSERT_TRUE(peer.wait_for_disconnects(1));
  const auto commands = peer.commands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_FALSE(commands[1].activity.has_value());
  EXPECT_EQ(peer.close_frames(), 1u);
}

TEST_F(DiscordPresenceTest, ClearNowNeverWaitsForAWorkerStuckInTheHandshake) {
  DiscordPeer peer(dir.path(), {.handshake = DiscordPeerOptions::Handshake::hold});
  presence.set_presence_enabled(true);
  ASSERT_TRUE(peer.wait_for_handshakes(1));  // the worker holds the connection slot, waiting for READY

  const auto started = std::chrono::steady_clock::now();
  presence.clear_presence_now();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

  // When Discord answers at last, the stuck worker is stale: it closes without showing anything.
  peer.release_handshakes();
  ASSERT_TRUE(peer.wait_for_disconnects(1));
  EXPECT_EQ(peer.close_frames(), 1u);
  EXPECT_TRUE(peer.commands().empty());
}

TEST_F(DiscordPresenceTest, PoisonedHandleMakesEveryChangeANoOp) {
  struct Case {
    const char* name;
    bool poison_state;
  };
  for (const Case& c : {Case{"presence_state", true}, Case{"ipc_client", false}}) {
    SCOPED_TRACE(c.name);
    SocketDir folder;
    DiscordPeer peer(folder.path(), {});
    DiscordPresence poisoned(presence_config_for(folder.path()));
    if (c.poison_state) {
      poisoned.presence_state()->poison();
    } else {
      poisoned.ipc_client()->poison();
    }
    poisoned.set_presence_enabled(true);
    poisoned.set_presence_launching();
    poisoned.clear_presence_now();
    ASSERT_TRUE(workers_done(poisoned));
    EXPECT_EQ(peer.connections(), 0u);
  }
}

TEST_F(DiscordPresenceTest, ChangesBumpTheGeneration) {
  struct Step {
    const char* name;
    void (*apply)(DiscordPresence&);
    PresencePhase phase;
    bool enabled;
  };
  const std::vector<Step> steps = {
      {"launching", [](DiscordPresence& p) { p.set_presence_launching(); }, Launching{}, false},
      {"cleared", [](DiscordPresence& p) { p.clear_presence(); }, Cleared{}, false},
      {"disabled keeps Cleared", [](DiscordPresence& p) { p.set_presence_enabled(false); }, Cleared{}, false},
      {"enabled resets Cleared", [](DiscordPresence& p) { p.set_presence_enabled(true); }, Preparing{}, true},
      {"in game", [](DiscordPresence& p) { p.set_presence_in_game(7); }, InGame{.started_at_ms = 7}, true},
      {"enabled keeps InGame", [](DiscordPresence& p) { p.set_presence_enabled(true); }, InGame{.started_at_ms = 7},
       true},
      {"clear now", [](DiscordPresence& p) { p.clear_presence_now(); }, Cleared{}, true},
  };
  std::uint64_t generation = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply(presence);
    auto state = presence.presence_state()->lock();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ((*state)->generation, ++generation);
    EXPECT_EQ((*state)->phase, step.phase);
    EXPECT_EQ((*state)->enabled, step.enabled);
  }
}

TEST(IsCurrentGeneration, OnlyTheNewestNonZeroGeneration) {
  runtime::PoisonMutex<PresenceState> state(PresenceState{.generation = 5});
  struct Case {
    std::uint64_t generation;
    bool current;
  };
  for (const Case& c : {Case{5, true}, Case{4, false}, Case{6, false}, Case{0, false}}) {
    EXPECT_EQ(is_current_generation(state, c.generation), c.current) << c.generation;
  }
  runtime::PoisonMutex<PresenceState> zero;
  EXPECT_FALSE(is_current_generation(zero, 0)) << "0 never names a change";
  state.poison();
  EXPECT_FALSE(is_current_generation(state, 5));
}

}  // namespace
}  // namespace orvex::discord_presence
