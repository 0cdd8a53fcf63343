// A connected Unix stream socket that exchanges protocol frames, every wait bounded by a time-out so
// that a stalled Discord client cannot hold the caller forever.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/discord_presence/ipc_frame.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::discord_presence {

class IpcSocket {
 public:
  // Fails at once when nothing listens at `path` (a stale socket file, a plain file, nothing).
  static std::expected<IpcSocket, std::string> connect(const std::filesystem::path& path,
                                                       std::chrono::milliseconds timeout);

  // Whole frame or an error; never raises SIGPIPE.
  std::expected<void, std::string> send_frame(std::uint32_t opcode, std::string_view payload);
  // Waits at most the time-out for one whole frame.
  std::expected<IpcFrame, std::string> receive_frame();

  // Without waiting: whether the other side has closed its end (false while it is open).
  bool hung_up() const;
  // Without waiting: whether bytes are waiting to be read.
  bool readable() const;

 private:
  IpcSocket(platform::UniqueFd fd, std::chrono::milliseconds timeout) : fd_(std::move(fd)), timeout_(timeout) {}
  std::expected<void, std::string> read_exact(char* out, std::size_t size,
                                              std::chrono::steady_clock::time_point deadline);

  platform::UniqueFd fd_;
  std::chrono::milliseconds timeout_;
};

}  // namespace orvex::discord_presence
