/*
 * Speaks Discord's local IPC protocol over a socket: connect, handshake, then activity commands
 * with JSON payloads. All waiting for replies goes through next_frame, which answers pings on the
 * way, and is bounded by a frame count. Failures come back as text. Once closed, the client holds
 * no socket and refuses further commands.
 */
#include "game/discord_presence/ipc_client.hpp"

#include <fmt/format.h>

#include "base/error/try.hpp"
#include "game/discord_presence/ipc_folders.hpp"
#include "game/discord_presence/ipc_nonce.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::discord_presence {
namespace {

// Discord sends a handful of events at most before the frame we wait for; more means it is not
// answering us, and each read is bounded by the time-out anyway.
constexpr int kMaxSkippedFrames = 32;

// The message of an ERROR event or of a close frame's payload, when it has one.
std::string refusal_text(const json::Value& v) {
  // An ERROR event nests its message under "data", while a close payload carries it at the top
  // level, so the whole value is the fallback.
  const json::Value* data = v.find("data");
  const json::Value& body = data != nullptr ? *data : v;
  if (const auto message = body.string_member("message")) return std::string(*message);
  return "no reason given";
}

// The payload may not be JSON at all; the refusal is then still reported, just without a reason.
std::string close_frame_text(const IpcFrame& frame) {
  auto parsed = json::parse(frame.payload);
  return parsed ? refusal_text(*parsed) : std::string("no reason given");
}

}  // namespace

DiscordIpcConfig default_discord_ipc_config() {
  return DiscordIpcConfig{
      .client_id = std::string(build::discord_application_id),
      .folders = discord_ipc_folders(platform::process_env()),
  };
}

// Tries every index in one folder before going on to the next, so the order of the folders is the
// order of preference.
std::expected<DiscordIpcClient, std::string> DiscordIpcClient::connect(const DiscordIpcConfig& config) {
  for (const auto& folder : config.folders) {
    for (int index = 0; index < kIpcSocketCount; ++index) {
      auto socket = IpcSocket::connect(folder / discord_ipc_socket_name(index), config.io_timeout);
      if (!socket) continue;  // absent or stale: nothing listens there
      DiscordIpcClient client(std::move(*socket));
      // A socket that connects but fails the handshake ends the search with its error; later
      // indexes are not tried.
      ORVEX_TRY(client.handshake(config.client_id));
      return client;
    }
  }
  return std::unexpected(std::string("Discord is not running"));
}

// Gives the first frame that is not a ping, or the receive error as it is. Each pong returns the
// ping's own payload. The socket must be present, as nothing here checks it.
std::expected<IpcFrame, std::string> DiscordIpcClient::next_frame() {
  for (int skipped = 0; skipped <= kMaxSkippedFrames; ++skipped) {
    auto frame = socket_->receive_frame();
    if (!frame || frame->opcode != ipc_opcode::kPing) return frame;
    ORVEX_TRY(socket_->send_frame(ipc_opcode::kPong, frame->payload));
  }
  return std::unexpected(std::string("Discord keeps pinging"));
}

std::expected<void, std::string> DiscordIpcClient::handshake(const std::string& client_id) {
  std::string payload;
  json::Writer w(payload);
  w.begin_object();
  w.key("v");
  w.u64(1);
  w.key("client_id");
  w.string(client_id);
  w.end_object();
  ORVEX_TRY(socket_->send_frame(ipc_opcode::kHandshake, payload));

  // Connecting succeeds only on READY. Other events are skipped, while a close, an ERROR or a
  // payload that is not JSON ends the handshake at once. Pings are counted separately inside
  // next_frame, so at most 33 times 33 frames are read.
  for (int skipped = 0; skipped <= kMaxSkippedFrames; ++skipped) {
    const auto frame = ORVEX_TRY(next_frame());
    if (frame.opcode == ipc_opcode::kClose) {
      return std::unexpected(fmt::format("handshake refused: {}", close_frame_text(frame)));
    }
    if (frame.opcode != ipc_opcode::kFrame) continue;
    auto message = json::parse(frame.payload);
    if (!message) return std::unexpected(fmt::format("unreadable reply: {}", message.error().to_string()));
    const auto evt = message->string_member("evt");
    if (!evt) continue;
    if (*evt == "READY") return {};
    if (*evt == "ERROR") return std::unexpected(fmt::format("handshake refused: {}", refusal_text(*message)));
  }
  return std::unexpected(std::string("no READY from Discord"));
}

// Setting and clearing share one command: a null `activity` leaves the key out of "args", which
// clears what is shown. The nonce is made afresh for each call and ties the reply to it.
std::expected<void, std::string> DiscordIpcClient::send_activity_command(std::int64_t pid,
                                                                         const json::Value* activity,
                                                                         Reply reply) {
  if (!socket_) return std::unexpected(std::string("connection closed"));
  const std::string nonce = make_ipc_nonce();
  std::string payload;
  json::Writer w(payload);
  w.begin_object();
  w.key("cmd");
  w.string("SET_ACTIVITY");
  w.key("args");
  w.begin_object();
  w.key("pid");
  w.i64(pid);
  if (activity != nullptr) {
    w.key("activity");
    w.value(*activity);
  }
  w.end_object();
  w.key("nonce");
  w.string(nonce);
  w.end_object();
  ORVEX_TRY(socket_->send_frame(ipc_opcode::kFrame, payload));
  // The reply stays unread in the socket. A later command on this connection skips it because its
  // nonce differs.
  if (reply == Reply::no_wait) return {};

  for (int skipped = 0; skipped <= kMaxSkippedFrames; ++skipped) {
    const auto frame = ORVEX_TRY(next_frame());
    // A close frame carries no nonce to match, so it is handled before the payload is looked at.
    if (frame.opcode == ipc_opcode::kClose) {
      return std::unexpected(fmt::format("closed by Discord: {}", close_frame_text(frame)));
    }
    if (frame.opcode != ipc_opcode::kFrame) continue;
    auto message = json::parse(frame.payload);
    if (!message) return std::unexpected(fmt::format("unreadable reply: {}", message.error().to_string()));
    const auto reply_nonce = message->string_member("nonce");
    if (!reply_nonce || *reply_nonce != nonce) continue;  // an event, or a late reply
    const auto evt = message->string_member("evt");
    // An ERROR with our nonce refuses this command only; the socket is kept. Any other event with
    // that nonce counts as success.
    if (evt && *evt == "ERROR") {
      return std::unexpected(fmt::format("SET_ACTIVITY refused: {}", refusal_text(*message)));
    }
    return {};
  }
  return std::unexpected(std::string("no reply to SET_ACTIVITY"));
}

std::expected<void, std::string> DiscordIpcClient::set_activity(std::int64_t pid, const json::Value& activity) {
  return send_activity_command(pid, &activity, Reply::wait);
}

std::expected<void, std::string> DiscordIpcClient::clear_activity(std::int64_t pid, Reply reply) {
  return send_activity_command(pid, nullptr, reply);
}

// The socket is dropped even when the goodbye could not be sent, and that error is still returned.
// A second call does nothing and succeeds.
std::expected<void, std::string> DiscordIpcClient::close() {
  if (!socket_) return {};
  auto sent = socket_->send_frame(ipc_opcode::kClose, "{}");
  socket_.reset();
  return sent;
}

// Checks a kept connection without waiting for new data: it reads only while something is
// readable, and discards what it reads. Replies left over from no_wait commands are drained here
// too.
bool DiscordIpcClient::still_open() {
  if (!socket_) return false;
  for (int handled = 0; handled <= kMaxSkippedFrames; ++handled) {
    // Asked before readable(), so a quiet socket counts as open only if the other end has not hung
    // up.
    if (socket_->hung_up()) return false;
    if (!socket_->readable()) return true;
    // Something arrived between two changes: a ping, an event, or Discord's goodbye.
    auto frame = socket_->receive_frame();
    if (!frame || frame->opcode == ipc_opcode::kClose) return false;
    // A pong that cannot be sent means the connection is of no more use.
    if (frame->opcode == ipc_opcode::kPing && !socket_->send_frame(ipc_opcode::kPong, frame->payload)) return false;
  }
  // After 33 frames with more possibly waiting, the connection is given up as closed, so a flood
  // of frames cannot hold the caller here.
  return false;
}

}  // namespace orvex::discord_presence
