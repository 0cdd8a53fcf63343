// The Discord IPC client: one connection to the local Discord client over its framed RPC protocol.
//
// Every operation answers an error text that the presence worker drops; nothing here logs.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/discord_presence/ipc_socket.hpp"
#include "base/json/value.hpp"

namespace orvex::discord_presence {

struct DiscordIpcConfig {
  std::string client_id;                       // the Discord application identifier
  std::vector<std::filesystem::path> folders;  // searched in order, sockets 0..9 in each
  std::chrono::milliseconds io_timeout{std::chrono::seconds(5)};  // per connect, write and read
};

// The build's application identifier and the socket folders of the process environment.
DiscordIpcConfig default_discord_ipc_config();

class DiscordIpcClient {
 public:
  // Opens the first socket that accepts a connection and performs the handshake on it; a refused
  // handshake is a failure (the next sockets are not tried: that Discord client answered).
  static std::expected<DiscordIpcClient, std::string> connect(const DiscordIpcConfig& config);

  // SET_ACTIVITY for process `pid`; waits for the reply with our nonce.
  std::expected<void, std::string> set_activity(std::int64_t pid, const json::Value& activity);
  // SET_ACTIVITY without an activity. Without waiting, the command is only sent: Discord handles
  // it before a close frame that follows it.
  enum class Reply { wait, no_wait };
  std::expected<void, std::string> clear_activity(std::int64_t pid, Reply reply = Reply::wait);
  // A close frame, then the socket is closed; the client is unusable afterwards.
  std::expected<void, std::string> close();

  // Without waiting: false once Discord has closed this connection or asked to close it. Pings
  // and events that arrived meanwhile are answered or skipped.
  bool still_open();

 private:
  explicit DiscordIpcClient(IpcSocket socket) : socket_(std::move(socket)) {}
  std::expected<void, std::string> handshake(const std::string& client_id);
  std::expected<void, std::string> send_activity_command(std::int64_t pid, const json::Value* activity,
                                                         Reply reply);
  // The next protocol frame, answering pings on the way.
  std::expected<IpcFrame, std::string> next_frame();

  std::optional<IpcSocket> socket_;
};

}  // namespace orvex::discord_presence
