// The Discord IPC client against the local peer: which socket it picks, the handshake, commands.
#include "game/discord_presence/ipc_client.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "base/json/value.hpp"
#include "orvex/build_settings.hpp"
#include "support/discord_peer.hpp"

namespace orvex::discord_presence {
namespace {

using test::DiscordPeer;
using test::DiscordPeerOptions;
using test::SocketDir;
using namespace std::chrono_literals;

// Starts from the default configuration and replaces two members, so the remaining settings are
// the ones the client gets by default. Five seconds leaves a slow machine room to answer; the test
// that has to sit through the time-out passes a shorter one.
DiscordIpcConfig config_for(std::vector<std::filesystem::path> folders,
                            std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  DiscordIpcConfig config = default_discord_ipc_config();
  config.folders = std::move(folders);
  config.io_timeout = timeout;
  return config;
}

const json::Value sample_activity = json::Object{{"state", "Lance Minecraft"}};
const std::int64_t our_pid = ::getpid();

TEST(DiscordIpcClient, UsesTheFirstSocketThatAcceptsFoldersBeforeIndices) {
  // What sits in each of two folders; the winner is named by folder and index.
  enum class Slot { live, stale, plain_file };
  struct Entry {
    int folder;
    int index;
    Slot slot;
  };
  // The winner is named apart from the entries, so one row can hold two live peers and say which
  // of them must get the command.
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    int winner_folder;
    int winner_index;
  };
  const std::vector<Case> cases = {
      {"stale socket at 0 is skipped", {{0, 0, Slot::stale}, {0, 1, Slot::live}}, 0, 1},
      {"a plain file is skipped", {{0, 0, Slot::plain_file}, {0, 2, Slot::live}}, 0, 2},
      {"the last index of a later folder", {{1, 9, Slot::live}}, 1, 9},
      {"the first folder wins over a lower index", {{0, 3, Slot::live}, {1, 0, Slot::live}}, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SocketDir dirs[2];
    std::vector<std::unique_ptr<DiscordPeer>> peers;
    DiscordPeer* winner = nullptr;
    // The whole row is laid out on disk before the client connects, as the choice depends on what
    // it finds in the folders at that moment. Stale sockets and plain files get no peer: they just
    // occupy their path.
    for (const auto& e : c.entries) {
      const auto path = dirs[e.folder].path() / ("discord-ipc-" + std::to_string(e.index));
      if (e.slot == Slot::stale) test::make_stale_socket(path);
      if (e.slot == Slot::plain_file) std::ofstream(path) << "not a socket";
      if (e.slot != Slot::live) continue;
      peers.push_back(std::make_unique<DiscordPeer>(dirs[e.folder].path(), DiscordPeerOptions{.index = e.index}));
      if (e.folder == c.winner_folder && e.index == c.winner_index) winner = peers.back().get();
    }
    // A row whose winner is not among its live entries would leave this null, and the loop below
    // would then expect zero commands from every peer.
    ASSERT_NE(winner, nullptr);

    // Folder 0 is handed over first. In the last row that makes index 3 of folder 0 beat index 0
    // of folder 1: the indices of one folder are gone through before the next folder is looked at.
    auto client = DiscordIpcClient::connect(config_for({dirs[0].path(), dirs[1].path()}));
    ASSERT_TRUE(client.has_value()) << client.error();
    ASSERT_TRUE(client->set_activity(our_pid, sample_activity).has_value());
    // Peers that lost are checked as well, so a command sent to two sockets fails here too.
    for (const auto& peer : peers) {
      EXPECT_EQ(peer->commands().size(), peer.get() == winner ? 1u : 0u) << peer->socket_path();
    }
  }
}

TEST(DiscordIpcClient, NoSocketAnywhereFails) {
  SocketDir empty;
  // One folder exists but is empty, the other does not exist. Neither may throw: the result is an
  // error value.
  EXPECT_FALSE(DiscordIpcClient::connect(config_for({empty.path(), empty.path() / "missing"})).has_value());
}

TEST(DiscordIpcClient, HandshakeCarriesTheApplicationId) {
  DiscordPeer peer;
  auto client = DiscordIpcClient::connect(config_for({peer.folder()}));
  ASSERT_TRUE(client.has_value()) << client.error();
  // Comparing the whole list also proves that a single handshake was sent.
  EXPECT_EQ(peer.handshake_client_ids(), std::vector<std::string>{std::string(build::discord_application_id)});
}

TEST(DiscordIpcClient, RefusedOrStalledHandshakeFailsWithoutTryingOtherSockets) {
  struct Case {
    const char* name;
    DiscordPeerOptions::Handshake handshake;
  };
  const std::vector<Case> cases = {
      {"ERROR dispatch", DiscordPeerOptions::Handshake::refuse_error},
      {"close frame", DiscordPeerOptions::Handshake::refuse_close},
      {"no answer before the time-out", DiscordPeerOptions::Handshake::hold},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SocketDir dir;
    DiscordPeer refusing(dir.path(), {.index = 0, .handshake = c.handshake});
    DiscordPeer other(dir.path(), {.index = 1});
    // The case that never answers runs until the time-out, so 300 ms keeps it short.
    auto client = DiscordIpcClient::connect(config_for({dir.path()}, 300ms));
    EXPECT_FALSE(client.has_value());
    EXPECT_EQ(refusing.handshake_client_ids().size(), 1u);
    // Index 1 would have answered. Moving on to the next socket, as the first test shows it, is
    // for paths that do not accept a connection; once one has accepted, its refusal or silence is
    // final.
    EXPECT_EQ(other.connections(), 0u);
  }
}

TEST(DiscordIpcClient, SetAndClearActivityCarryOurPid) {
  DiscordPeer peer;
  auto client = DiscordIpcClient::connect(config_for({peer.folder()}));
  ASSERT_TRUE(client.has_value()) << client.error();
  ASSERT_TRUE(client->set_activity(our_pid, sample_activity).has_value());
  ASSERT_TRUE(client->clear_activity(our_pid).has_value());

  const auto commands = peer.commands();
  ASSERT_EQ(commands.size(), 2u);
  // Clearing is the same SET_ACTIVITY command with the activity left out, so both commands meet
  // the same checks. The nonce is looked for as a string member here; its form is tested with the
  // protocol pieces.
  for (const auto& command : commands) {
    EXPECT_EQ(command.cmd, "SET_ACTIVITY");
    EXPECT_EQ(command.pid, our_pid);
    EXPECT_NE(command.raw.find(R"("nonce":")"), std::string::npos) << command.raw;
  }
  EXPECT_EQ(commands[0].activity, sample_activity);
  EXPECT_FALSE(commands[1].activity.has_value());
  // The search is case-sensitive, so the command name SET_ACTIVITY does not match. Looking at the
  // raw text also rules out a member sent as null.
  EXPECT_EQ(commands[1].raw.find("activity"), std::string::npos) << commands[1].raw;
}

TEST(DiscordIpcClient, ErrorReplyIsAFailure) {
  // The handshake still succeeds with this option; the refusal comes as the reply to the command.
  DiscordPeer peer({.reject_commands = true});
  auto client = DiscordIpcClient::connect(config_for({peer.folder()}));
  ASSERT_TRUE(client.has_value()) << client.error();
  EXPECT_FALSE(client->set_activity(our_pid, sample_activity).has_value());
}

TEST(DiscordIpcClient, PingsAreAnsweredAndOtherEventsSkipped) {
  DiscordPeer peer({.chatter = true});
  auto client = DiscordIpcClient::connect(config_for({peer.folder()}));
  ASSERT_TRUE(client.has_value()) << client.error();
  ASSERT_TRUE(client->set_activity(our_pid, sample_activity).has_value());
  ASSERT_TRUE(client->still_open());
  // One ping before READY, one before the reply; the pong to the second may still be on its way.
  ASSERT_TRUE(client->close().has_value());
  // Bytes on the socket arrive in order, so the pong comes ahead of the end of the connection.
  // Waiting for the disconnect makes the count below final.
  ASSERT_TRUE(peer.wait_for_disconnects(1));
  EXPECT_EQ(peer.pongs(), 2u);
}

TEST(DiscordIpcClient, CloseSendsACloseFrame) {
  DiscordPeer peer;
  auto client = DiscordIpcClient::connect(config_for({peer.folder()}));
  ASSERT_TRUE(client.has_value()) << client.error();
  ASSERT_TRUE(client->close().has_value());
  ASSERT_TRUE(peer.wait_for_disconnects(1));
  EXPECT_EQ(peer.close_frames(), 1u);
  EXPECT_FALSE(client->still_open());
}

TEST(DiscordIpcClient, NoticesThatDiscordHungUp) {
  // The one command is still answered before the peer hangs up, so the first set_activity
  // succeeds.
  DiscordPeer peer({.drop_after_commands = 1});
  auto client = DiscordIpcClient::connect(config_for({peer.folder()}));
  ASSERT_TRUE(client.has_value()) << client.error();
  EXPECT_TRUE(client->still_open());
  ASSERT_TRUE(client->set_activity(our_pid, sample_activity).has_value());
  // Without this wait still_open could be asked before the peer has closed its end.
  ASSERT_TRUE(peer.wait_for_disconnects(1));
  EXPECT_FALSE(client->still_open());
  // Sending after the hang-up has to come back as an error value, not end the process.
  EXPECT_FALSE(client->set_activity(our_pid, sample_activity).has_value());
}

}  // namespace
}  // namespace orvex::discord_presence
