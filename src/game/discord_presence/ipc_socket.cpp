/*
 * Connects to a Unix stream socket and moves whole protocol frames over it with blocking calls
 * that are limited in time. Sending relies on a time-out set on the descriptor before connecting,
 * while receiving polls against a deadline that covers the header and the payload together. A
 * stream keeps no message boundaries, so both directions loop until the full byte count has
 * passed. Two further checks look at the socket's state without waiting and without consuming
 * data.
 */
#include "game/discord_presence/ipc_socket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "base/error/try.hpp"
#include "base/platform/os_error.hpp"

namespace orvex::discord_presence {
namespace {

std::string os_failure(std::string_view what) { return fmt::format("{}: {}", what, platform::os_error_text(errno)); }

timeval to_timeval(std::chrono::milliseconds ms) {
  const auto count = ms.count();
  // 1500 ms becomes 1 s and 500000 µs. A zero value would mean no limit at all to SO_SNDTIMEO.
  return timeval{.tv_sec = static_cast<time_t>(count / 1000), .tv_usec = static_cast<suseconds_t>((count % 1000) * 1000)};
}

short poll_now(int fd) {
  pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
  // A failed poll and a quiet socket both answer 0, so callers see either as no event.
  if (::poll(&p, 1, 0) <= 0) return 0;
  return p.revents;
}

}  // namespace

std::expected<IpcSocket, std::string> IpcSocket::connect(const std::filesystem::path& path,
                                                         std::chrono::milliseconds timeout) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The limit is ">=" because the copy below includes the terminating zero, which needs one byte
  // of sun_path too.
  if (text.size() >= sizeof(address.sun_path)) return std::unexpected(fmt::format("socket path too long: {}", text));
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(os_failure("socket"));
  // The send time-out also bounds connect() on a Unix socket whose listener has a full backlog.
  const timeval limit = to_timeval(timeout);
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
    return std::unexpected(os_failure("setsockopt"));
  }
  int rc;
  do {
    rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return std::unexpected(os_failure(fmt::format("connect {}", text)));
  return IpcSocket(std::move(fd), timeout);
}

std::expected<void, std::string> IpcSocket::send_frame(std::uint32_t opcode, std::string_view payload) {
  if (!fd_) return std::unexpected(std::string("socket closed"));
  const std::string bytes = encode_ipc_frame(opcode, payload);
  std::size_t sent = 0;
  // The kernel may accept only part of the frame; the next call goes on from the first unsent
  // byte.
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error. The time-out set in connect limits
    // each call and shows up here as EAGAIN, which ends the send as a failure.
    const ssize_t n = ::send(fd_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_failure("send"));
    }
    sent += static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<void, std::string> IpcSocket::read_exact(char* out, std::size_t size,
                                                       std::chrono::steady_clock::time_point deadline) {
  std::size_t got = 0;
  while (got < size) {
    // Worked out again on each pass, so signals and small pieces of data cannot extend the wait.
    // Rounding up makes 0.4 ms left a 1 ms poll instead of an early time-out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::unexpected(std::string("timed out waiting for Discord"));
    pollfd p{.fd = fd_.get(), .events = POLLIN, .revents = 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_failure("poll"));
    }
    if (ready == 0) continue;  // the deadline check above ends the wait
    const ssize_t n = ::recv(fd_.get(), out + got, size - got, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::unexpected(os_failure("recv"));
    }
    // The requested size is never 0 here, so a result of 0 can only mean end of stream.
    if (n == 0) return std::unexpected(std::string("connection closed by Discord"));
    got += static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<IpcFrame, std::string> IpcSocket::receive_frame() {
  if (!fd_) return std::unexpected(std::string("socket closed"));
  // One deadline for both reads: with a 5 s time-out, a header that takes 2 s leaves 3 s for the
  // payload.
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  std::array<unsigned char, kIpcHeaderSize> header{};
  ORVEX_TRY(read_exact(reinterpret_cast<char*>(header.data()), header.size(), deadline));
  const IpcHeader decoded = decode_ipc_header(header);
  // Must come before the payload string is built, since the length is the peer's word and sets the
  // allocation.
  if (decoded.length > kMaxIpcPayload) {
    return std::unexpected(fmt::format("frame of {} bytes refused", decoded.length));
  }
  IpcFrame frame{.opcode = decoded.opcode, .payload = std::string(decoded.length, '\0')};
  // An empty payload returns at once, without touching the socket.
  ORVEX_TRY(read_exact(frame.payload.data(), frame.payload.size(), deadline));
  return frame;
}

bool IpcSocket::hung_up() const {
  if (!fd_) return true;
  const short events = poll_now(fd_.get());
  if ((events & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  if ((events & POLLIN) == 0) return false;
  char byte;
  // End of stream also reports POLLIN, so one byte is peeked to tell it from data; the byte stays
  // queued for receive_frame. EAGAIN and EINTR prove nothing and count as open.
  const ssize_t n = ::recv(fd_.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
}

// Also true at end of stream, where receive_frame then fails instead of returning a frame.
bool IpcSocket::readable() const { return fd_ && (poll_now(fd_.get()) & POLLIN) != 0; }

}  // namespace orvex::discord_presence
