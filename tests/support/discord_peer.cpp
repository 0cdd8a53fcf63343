/*
 * Runs a fake Discord IPC endpoint on a Unix socket inside the test process. An acceptor thread
 * polls the listener and starts one thread per connection; that thread reads frames in turn,
 * records handshakes and commands, and answers as the options ask. Records, counters and hold
 * flags share one mutex and one condition variable, through which tests wait for progress or let
 * held answers go. Shutdown travels two ways: an eventfd wakes threads blocked in poll, and a flag
 * with a notify wakes those blocked on the condition variable.
 */
#include "support/discord_peer.hpp"

#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"

namespace orvex::test {
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t op_handshake = 0;
constexpr std::uint32_t op_frame = 1;
constexpr std::uint32_t op_close = 2;
constexpr std::uint32_t op_ping = 3;
constexpr std::uint32_t op_pong = 4;

[[noreturn]] void fail_with_errno(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Refuses a path that leaves no room for the terminating NUL: with the 108-byte sun_path of Linux,
// 107 characters pass and 108 throw.
sockaddr_un address_of(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof(address.sun_path)) throw std::runtime_error("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Waits for `fd` or the stop event; false once the peer stops or the connection fails.
bool wait_readable(int fd, int stop_event) {
  std::array<pollfd, 2> fds{pollfd{.fd = fd, .events = POLLIN, .revents = 0},
                            pollfd{.fd = stop_event, .events = POLLIN, .revents = 0}};
  while (true) {
    const int ready = ::poll(fds.data(), fds.size(), -1);
    if (ready < 0 && errno == EINTR) continue;
    // The stop event is checked before the data, so a stopping peer leaves even when more input is
    // waiting. The eventfd is not read anywhere, so one write keeps it readable for all threads
    // that poll it.
    if (ready < 0 || fds[1].revents != 0) return false;
    // Hang-up and error events count as readable too; the recv or accept that follows reports what
    // happened.
    return fds[0].revents != 0;
  }
}

// Loops because a stream socket may hand over a frame in pieces. False on stop, error or end of
// stream, even if part of the data came. A size of 0 succeeds without touching the socket, which
// is how an empty payload passes.
bool read_exact(int fd, int stop_event, char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    if (!wait_readable(fd, stop_event)) return false;
    const ssize_t n = ::recv(fd, out + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Shifts make the result independent of the host's byte order: 01 02 00 00 gives 1 + 2 * 256 =
// 513.
std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

struct Frame {
  std::uint32_t opcode = 0;
  std::string payload;
};

// Reads the 8-byte header, opcode first and length second, then exactly that many payload bytes.
// An empty result ends the connection in serve(), whatever the cause.
std::optional<Frame> read_frame(int fd, int stop_event) {
  std::array<unsigned char, 8> header{};
  if (!read_exact(fd, stop_event, reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
  const std::uint32_t length = le32(header.data() + 4);
  // Checked before the string is allocated, so a wild length cannot claim gigabytes. Exactly
  // 1048576 bytes still pass.
  if (length > (1u << 20)) return std::nullopt;
  Frame frame{.opcode = le32(header.data()), .payload = std::string(length, '\0')};
  if (!read_exact(fd, stop_event, frame.payload.data(), length)) return std::nullopt;
  return frame;
}

bool write_frame(int fd, std::uint32_t opcode, std::string_view payload) {
  std::string bytes;
  const auto put = [&bytes](std::uint32_t v) {
    // The cast keeps the low byte of each shifted value, so the least significant byte goes out
    // first, matching le32().
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(opcode);
  put(static_cast<std::uint32_t>(payload.size()));
  bytes.append(payload);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the buffer, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed socket into an error return instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool write_json(int fd, std::uint32_t opcode, const json::Value& v) { return write_frame(fd, opcode, json::to_compact(v)); }

json::Value ready_event() {
  return json::Object{
      {"cmd", "DISPATCH"},
      {"evt", "READY"},
      {"nonce", nullptr},
      {"data", json::Object{{"v", 1},
                            {"config", json::Object{{"cdn_host", "cdn.discordapp.com"},
                                                    {"api_endpoint", "//discord.com/api"},
                                                    {"environment", "production"}}},
                            {"user", json::Object{{"id", "1"}, {"username", "peer"}, {"discriminator", "0"}}}}},
  };
}

// Returns the command's own nonce so that the client can match the error to its request; a refused
// handshake has none and passes null.
json::Value error_event(std::string_view cmd, const json::Value& nonce, std::string_view message) {
  return json::Object{{"cmd", cmd},
                      {"evt", "ERROR"},
                      {"nonce", nonce},
                      {"data", json::Object{{"code", 4000}, {"message", message}}}};
}

// What a busy client sends between our frames: a ping and an event for someone else.
bool send_chatter(int fd) {
  return write_frame(fd, op_ping, R"({"probe":1})") &&
         write_json(fd, op_frame,
                    json::Object{{"cmd", "DISPATCH"}, {"evt", "ACTIVITY_JOIN"}, {"nonce", "not-yours"},
                                 {"data", json::Object{}}});
}

}  // namespace

SocketDir::SocketDir() {
  std::string pattern = "/tmp/odp-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable string, which then holds
  // the real name.
  if (::mkdtemp(pattern.data()) == nullptr) fail_with_errno("mkdtemp");
  path_ = pattern;
}

SocketDir::~SocketDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void make_stale_socket(const fs::path& path) {
  const sockaddr_un address = address_of(path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) fail_with_errno("socket");
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    fail_with_errno("bind " + path.native());
  }
  ::close(fd);  // the file stays; connecting to it is refused
}

// Builds the SocketDir in place because it cannot be copied. As a member it is destroyed after the
// destructor body, so the folder goes only once the threads are joined and the socket is removed.
DiscordPeer::DiscordPeer(DiscordPeerOptions options) : own_dir_(std::in_place), options_(options) {
  folder_ = own_dir_->path();
  start();
}

// Leaves own_dir_ empty: the folder stays the caller's, and only the socket file in it is removed
// at the end.
DiscordPeer::DiscordPeer(const fs::path& folder, DiscordPeerOptions options) : folder_(folder), options_(options) {
  start();
}

void DiscordPeer::start() {
  socket_path_ = folder_ / ("discord-ipc-" + std::to_string(options_.index));
  const sockaddr_un address = address_of(socket_path_);
  stop_event_ = ::eventfd(0, EFD_CLOEXEC);
  if (stop_event_ < 0) fail_with_errno("eventfd");
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) fail_with_errno("socket");
  // Binding creates the socket file and fails if one is already there, so two peers in one folder
  // need different indexes.
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    fail_with_errno("bind " + socket_path_.native());
  }
  if (::listen(listener_, 16) != 0) fail_with_errno("listen");
  // Started last, since the thread uses the listener and the stop event at once. Clients that
  // connect earlier wait in the listen backlog.
  acceptor_ = std::thread([this] { accept_loop(); });
}

DiscordPeer::~DiscordPeer() {
  {
    // Set under the mutex so that a thread between testing its wait condition and going to sleep
    // cannot miss the change.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  const std::uint64_t one = 1;
  (void)!::write(stop_event_, &one, sizeof one);
  // The acceptor must be joined before the list is walked, because it is the one that adds
  // threads. No lock is held while joining, as connection threads take the mutex on their way out.
  if (acceptor_.joinable()) acceptor_.join();
  // The acceptor is gone: the list no longer grows.
  for (auto& thread : connection_threads_) thread.join();
  ::close(listener_);
  ::close(stop_event_);
  std::error_code ignored;
  fs::remove(socket_path_, ignored);
}

void DiscordPeer::accept_loop() {
  while (wait_readable(listener_, stop_event_)) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    // Numbering starts at 1. The lock is held until the thread is in the list, so its first record
    // has to wait for that.
    const std::size_t connection = ++connections_;
    connection_threads_.emplace_back([this, fd, connection] { serve(fd, connection); });
  }
}

void DiscordPeer::serve(int fd, std::size_t connection) {
  std::size_t answered = 0;
  // Changes shared state under the lock and notifies after releasing it, so woken tests do not run
  // straight into a held mutex.
  const auto note = [this](auto&& change) {
    {
      std::lock_guard lock(mutex_);
      change();
    }
    changed_.notify_all();
  };

  while (auto frame = read_frame(fd, stop_event_)) {
    if (frame->opcode == op_pong) {
      note([this] { ++pongs_; });
      continue;
    }
    // A failed write does not end the connection: what the client sent before hanging up (a
    // close frame after a command it did not wait for) is still read.
    if (frame->opcode == op_ping) {
      write_frame(fd, op_pong, frame->payload);
      continue;
    }
    if (frame->opcode == op_close) {
      note([this] { ++close_frames_; });
      break;
    }
    // A payload that does not parse is still recorded and answered, with its fields left empty.
    const auto message = json::parse(frame->payload);

    if (frame->opcode == op_handshake) {
      std::string client_id;
      if (message) {
        if (const auto* id = message->find("client_id"); id != nullptr && id->is_string()) client_id = *id->if_string();
      }
      // Recorded before a possible hold, so wait_for_handshakes() can return while the answer is
      // still pending.
      note([&] { handshakes_.push_back(client_id); });
      if (options_.handshake == DiscordPeerOptions::Handshake::hold) {
        std::unique_lock lock(mutex_);
        // This thread reads nothing while it waits, so a client that hangs up is noticed only
        // after the release or the stop.
        changed_.wait(lock, [this] { return released_ || stopping_; });
        if (stopping_) break;
      }
      if (options_.chatter) send_chatter(fd);
      if (options_.handshake == DiscordPeerOptions::Handshake::refuse_close) {
        write_json(fd, op_close, json::Object{{"code", 4000}, {"message", "Invalid Client ID"}});
        break;
      }
      // A held handshake reaches this point after its release and gets READY like a normal one.
      write_json(fd, op_frame,
                 options_.handshake == DiscordPeerOptions::Handshake::refuse_error
                     ? error_event("DISPATCH", nullptr, "Invalid Client ID")
                     : ready_event());
      continue;
    }

    if (frame->opcode != op_frame) continue;
    PeerCommand command{.raw = frame->payload, .connection = connection};
    json::Value nonce;
    if (message) {
      if (const auto* cmd = message->find("cmd"); cmd != nullptr && cmd->is_string()) command.cmd = *cmd->if_string();
      if (const auto* n = message->find("nonce")) nonce = *n;
      if (const auto* args = message->find("args")) {
        if (const auto* pid = args->find("pid")) {
          // Both readings are tried because the parser may hold the number as unsigned or signed.
          if (const auto* u = pid->if_u64()) command.pid = static_cast<std::int64_t>(*u);
          if (const auto* i = pid->if_i64()) command.pid = *i;
        }
        if (const auto* activity = args->find("activity"); activity != nullptr && !activity->is_null()) {
          command.activity = *activity;
        }
      }
    }
    // These copies are taken here because the command is moved into the record below, before the
    // reply is built.
    const json::Value data = command.activity.value_or(nullptr);
    const std::string cmd = command.cmd;
    // Recorded before the answer, so that a client that has its answer also sees the record.
    note([&] { commands_.push_back(std::move(command)); });
    {
      std::unique_lock lock(mutex_);
      // Blocks this connection only, after the record is made. A stop ends the wait and the
      // command goes unanswered.
      changed_.wait(lock, [this] { return !replies_held_ || stopping_; });
      if (stopping_) break;
    }
    if (options_.chatter) send_chatter(fd);
    const json::Value reply = options_.reject_commands
                                  ? error_event(cmd, nonce, "child \"activity\" fails because [invalid]")
                                  : json::Value(json::Object{{"cmd", cmd}, {"evt", nullptr}, {"nonce", nonce},
                                                             {"data", data}});
    write_json(fd, op_frame, reply);
    ++answered;
    // With a value of 2 the second answer is sent and then the loop ends. The count belongs to
    // this connection, so a client that reconnects starts from 0.
    if (options_.drop_after_commands && answered >= *options_.drop_after_commands) break;
  }
  ::close(fd);
  // Counted after the close, so a test that sees the new count knows the descriptor is gone.
  note([this] { ++disconnects_; });
}

// Returns a copy made under the lock, so the caller can go through it while connections keep
// adding records.
std::vector<PeerCommand> DiscordPeer::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::vector<std::string> DiscordPeer::handshake_client_ids() const {
  std::lock_guard lock(mutex_);
  return handshakes_;
}

std::size_t DiscordPeer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::size_t DiscordPeer::disconnects() const {
  std::lock_guard lock(mutex_);
  return disconnects_;
}

std::size_t DiscordPeer::close_frames() const {
  std::lock_guard lock(mutex_);
  return close_frames_;
}

std::size_t DiscordPeer::pongs() const {
  std::lock_guard lock(mutex_);
  return pongs_;
}

// Calls `count` with the mutex held, so it must read the fields directly; an accessor such as
// connections() would lock the same mutex again. A count already reached returns at once.
bool DiscordPeer::wait_count(const std::function<std::size_t()>& count, std::size_t n,
                             std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return count() >= n; });
}

bool DiscordPeer::wait_for_commands(std::size_t n, std::chrono::milliseconds timeout) const {
  return wait_count([this] { return commands_.size(); }, n, timeout);
}

bool DiscordPeer::wait_for_handshakes(std::size_t n, std::chrono::milliseconds timeout) const {
  return wait_count([this] { return handshakes_.size(); }, n, timeout);
}

bool DiscordPeer::wait_for_disconnects(std::size_t n, std::chrono::milliseconds timeout) const {
  return wait_count([this] { return disconnects_; }, n, timeout);
}

// `done` also runs under the mutex and must not call back into the peer's accessors.
bool DiscordPeer::wait_for(const std::function<bool(const std::vector<PeerCommand>&)>& done,
                           std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return done(commands_); });
}

void DiscordPeer::hold_replies() {
  std::lock_guard lock(mutex_);
  // Needs no notify: threads wait for this flag to clear, not for it to be set.
  replies_held_ = true;
}

void DiscordPeer::release_replies() {
  {
    std::lock_guard lock(mutex_);
    replies_held_ = false;
  }
  changed_.notify_all();
}

void DiscordPeer::release_handshakes() {
  {
    std::lock_guard lock(mutex_);
    // Not set back anywhere, so a release made before the client connects lets its handshake
    // through as well.
    released_ = true;
  }
  changed_.notify_all();
}

}  // namespace orvex::test
