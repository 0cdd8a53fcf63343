// A local stand-in for the Discord desktop client: a Unix-socket server speaking the framed RPC
// protocol (little-endian opcode and length, JSON payload) at discord-ipc-<index> in a folder.
//
//   DiscordPeer peer({.index = 1});
//   ... presence with folders {peer.folder()} ...
//   ASSERT_TRUE(peer.wait_for_commands(1));
//   peer.commands()[0].activity  // the parsed activity, if one was sent
//
// It answers the handshake with READY (or holds it, or refuses it), records every SET_ACTIVITY
// before answering it, and can drop a connection after a number of commands. One thread per
// connection; the destructor stops and joins all of them, held ones included.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json/value.hpp"

namespace orvex::test {

// A private folder with a short path (mkdtemp under /tmp): a socket path must fit in 107 bytes.
class SocketDir {
 public:
  SocketDir();
  ~SocketDir();
  SocketDir(const SocketDir&) = delete;
  SocketDir& operator=(const SocketDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Leaves a socket file at `path` with nothing listening behind it (bound, then closed).
void make_stale_socket(const std::filesystem::path& path);

struct DiscordPeerOptions {
  enum class Handshake {
    ready,         // answer with the READY dispatch
    hold,          // answer nothing until release_handshakes(); never released = a stalled client
    refuse_error,  // answer with an ERROR dispatch
    refuse_close,  // answer with a close frame and hang up
  };
  int index = 0;
  Handshake handshake = Handshake::ready;
  // Hang up right after answering this many commands on one connection.
  std::optional<std::size_t> drop_after_commands;
  // Answer every command with an ERROR dispatch.
  bool reject_commands = false;
  // Before every answer, send a ping and an unrelated event (another nonce), as a busy client does.
  bool chatter = false;
};

struct PeerCommand {
  std::string raw;  // the payload as received
  std::string cmd;
  std::optional<std::int64_t> pid;
  std::optional<json::Value> activity;  // absent when the arguments carry none, or null
  std::size_t connection = 0;           // counted from 1
};

class DiscordPeer {
 public:
  explicit DiscordPeer(DiscordPeerOptions options = {});  // in a SocketDir of its own
  DiscordPeer(const std::filesystem::path& folder, DiscordPeerOptions options);
  ~DiscordPeer();
  DiscordPeer(const DiscordPeer&) = delete;
  DiscordPeer& operator=(const DiscordPeer&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& socket_path() const { return socket_path_; }

  std::vector<PeerCommand> commands() const;
  std::vector<std::string> handshake_client_ids() const;
  std::size_t connections() const;
  std::size_t disconnects() const;  // connections that have ended, whichever side ended them
  std::size_t close_frames() const;  // close frames received from the client
  std::size_t pongs() const;

  // Each waits until the count reaches `n`; false on time-out.
  bool wait_for_commands(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool wait_for_handshakes(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool wait_for_disconnects(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // Waits until `done` holds for the commands received so far; false on time-out.
  bool wait_for(const std::function<bool(const std::vector<PeerCommand>&)>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // Lets held handshakes (and later ones) be answered with READY.
  void release_handshakes();
  // While held, commands are recorded but not answered: the client waits on its reply.
  void hold_replies();
  void release_replies();

 private:
  void start();
  void accept_loop();
  void serve(int fd, std::size_t connection);
  bool wait_count(const std::function<std::size_t()>& count, std::size_t n, std::chrono::milliseconds timeout) const;

  std::optional<SocketDir> own_dir_;
  std::filesystem::path folder_;
  std::filesystem::path socket_path_;
  DiscordPeerOptions options_;
  int listener_ = -1;
  int stop_event_ = -1;  // eventfd, readable once the peer stops

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  bool released_ = false;
  bool replies_held_ = false;
  std::vector<PeerCommand> commands_;
  std::vector<std::string> handshakes_;
  std::size_t connections_ = 0;
  std::size_t disconnects_ = 0;
  std::size_t close_frames_ = 0;
  std::size_t pongs_ = 0;
  std::list<std::thread> connection_threads_;
  std::thread acceptor_;
};

}  // namespace orvex::test
