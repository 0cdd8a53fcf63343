/*
 * Decides through a Unix stream socket whether this process listens or hands its launch to the one
 * that does. claim_single_instance tries to connect while it holds a file lock: a connection leads
 * to forward, a refused or missing socket to listen_on. The sender writes its launch and closes
 * its writing half; accept_one reads up to that end, decodes the bytes and answers with one byte.
 */
#include "shell/setup/single_instance.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/error/try.hpp"
#include "base/platform/os_error.hpp"

namespace orvex::shell {

namespace fs = std::filesystem;

namespace {

constexpr char kAck = 'k';
// How long a second launcher waits for the running one to confirm it got the launch.
constexpr std::chrono::milliseconds kAckTimeout{5000};

std::expected<sockaddr_un, std::string> socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The closing zero needs a place too: sun_path has 108 bytes on Linux, so a path of 107 bytes
  // fits and one of 108 is refused.
  if (text.size() >= sizeof(address.sun_path))
    return std::unexpected(fmt::format("single-instance socket path too long: {}", text));
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

std::string failure(std::string_view what, int error_number) {
  return fmt::format("{}: {}", what, platform::os_error_text(error_number));
}

// Waits for `events` on `fd` for at most `timeout`; false on time-out or error.
bool wait_for(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  int rc;
  do rc = ::poll(&p, 1, int(timeout.count()));
  while (rc < 0 && errno == EINTR);
  // A hang-up or an error on the descriptor also counts as ready, so true means that the next call
  // has something to report, not that data is there.
  return rc > 0;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, and the loop then goes on with the rest. MSG_NOSIGNAL
    // makes a vanished peer an error here instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

// Serialises claims between launchers starting at the same moment, so that a stale socket is
// removed by one of them only and no live socket is ever unlinked.
class ClaimLock {
 public:
  explicit ClaimLock(const fs::path& socket_path) {
    // The lock has a file of its own because the socket file is unlinked and made again. It is
    // never removed here, so every launcher locks the same file.
    const fs::path lock_path = fs::path(socket_path.native() + ".lock");
    fd_.reset(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd_) {
      int rc;
      do rc = ::flock(fd_.get(), LOCK_EX);
      while (rc < 0 && errno == EINTR);
    }
  }
  bool held() const { return fd_.valid(); }

 private:
  platform::UniqueFd fd_;
};

std::expected<InstanceRole, std::string> forward(platform::UniqueFd fd, const ForwardedLaunch& launch) {
  if (!write_all(fd.get(), encode_launch(launch))) return std::unexpected(failure("send launch", errno));
  ::shutdown(fd.get(), SHUT_WR);
  // The answer only tells that the launch arrived; without it the second launcher still ends.
  if (wait_for(fd.get(), POLLIN, kAckTimeout)) {
    char ack = 0;
    (void)::recv(fd.get(), &ack, 1, 0);
  }
  return LaunchForwarded{};
}

std::expected<InstanceRole, std::string> listen_on(const fs::path& path, const sockaddr_un& address) {
  // Non-blocking, so that accept4 returns an error instead of hanging when the connection that
  // poll reported is gone by then.
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return std::unexpected(failure("socket", errno));
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return std::unexpected(failure("bind", errno));
  }
  ::chmod(path.c_str(), 0600);
  if (::listen(fd.get(), 16) != 0) {
    // Kept before unlink, which may overwrite errno.
    const int error = errno;
    ::unlink(path.c_str());
    return std::unexpected(failure("listen", error));
  }
  // Device and inode identify the file just bound; the destructor compares them with what the path
  // names by then.
  struct stat st{};
  ::stat(path.c_str(), &st);
  return SingleInstanceServer(std::move(fd), path, st.st_dev, st.st_ino);
}

}  // namespace

fs::path single_instance_socket_path(const fs::path& runtime_dir, std::string_view identifier) {
  return runtime_dir / fmt::format("{}.sock", identifier);
}

SingleInstanceServer::~SingleInstanceServer() {
  // Without a descriptor, as after a move, there is no socket file to answer for.
  if (!fd_) return;
  // Only our own socket file goes: a later launcher may have replaced it.
  struct stat st{};
  if (::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(path_.c_str());
}

std::expected<ForwardedLaunch, std::string> SingleInstanceServer::accept_one(std::chrono::milliseconds timeout) {
  // One deadline covers both the wait for a connection and the pauses while reading: of 2000 ms, a
  // peer that connects after 1500 may stall for 500 more.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!wait_for(fd_.get(), POLLIN, timeout)) return std::unexpected("no launch waiting");
  platform::UniqueFd client(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!client) return std::unexpected(failure("accept", errno));

  ucred peer{};
  socklen_t size = sizeof(peer);
  // The user id comes from the kernel, which noted it when the peer connected, not from the
  // message.
  if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid())
    return std::unexpected("launch from another user refused");

  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(client.get(), buffer, sizeof(buffer), 0);
    if (n > 0) {
      bytes.append(buffer, std::size_t(n));
      // Checked after each chunk, so at most one buffer, 4096 bytes, is held beyond the limit.
      if (bytes.size() > kMaxLaunchMessageBytes) return std::unexpected("launch message too large");
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(failure("recv", errno));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !wait_for(client.get(), POLLIN, left)) return std::unexpected("launch message timed out");
  }
  auto launch = decode_launch(bytes);
  // Only a launch that decodes is answered. A failed answer changes nothing, since the launch is
  // already in hand.
  if (launch) (void)write_all(client.get(), std::string_view(&kAck, 1));
  return launch;
}

std::expected<InstanceRole, std::string> claim_single_instance(const fs::path& socket_path,
                                                               const ForwardedLaunch& launch) {
  const auto address = ORVEX_TRY(socket_address(socket_path));

  // Held until this function returns. Between bind and listen a connect is still refused, and
  // without the lock another launcher would take the new socket file for a stale one and unlink
  // it. Launchers also queue here while one is forwarding.
  ClaimLock lock(socket_path);
  if (!lock.held()) return std::unexpected(failure("single-instance lock", errno));

  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(failure("socket", errno));
  int rc;
  do rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  while (rc < 0 && errno == EINTR);
  if (rc == 0) return forward(std::move(fd), launch);

  const int error = errno;
  // ENOENT means that no socket file exists, so there is nothing to remove before binding. Other
  // errors do not prove the file stale, so it is left alone.
  if (error == ECONNREFUSED) {
    // Nobody listens: the file was left behind by a launcher that ended.
    ::unlink(socket_path.c_str());
  } else if (error != ENOENT) {
    return std::unexpected(failure("connect", error));
  }
  return listen_on(socket_path, address);
}

}  // namespace orvex::shell
