// Frames of the Discord client's local RPC protocol: a little-endian 32-bit opcode, a little-endian
// 32-bit payload length, then the payload (UTF-8 JSON).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvex::discord_presence {

namespace ipc_opcode {
inline constexpr std::uint32_t kHandshake = 0;
inline constexpr std::uint32_t kFrame = 1;
inline constexpr std::uint32_t kClose = 2;
inline constexpr std::uint32_t kPing = 3;
inline constexpr std::uint32_t kPong = 4;
}  // namespace ipc_opcode

inline constexpr std::size_t kIpcHeaderSize = 8;
// Discord's own messages are a few kilobytes; anything this large is not Discord talking.
inline constexpr std::uint32_t kMaxIpcPayload = 1u << 20;

struct IpcFrame {
  std::uint32_t opcode = 0;
  std::string payload;
};

struct IpcHeader {
  std::uint32_t opcode = 0;
  std::uint32_t length = 0;
};

std::string encode_ipc_frame(std::uint32_t opcode, std::string_view payload);
IpcHeader decode_ipc_header(const std::array<unsigned char, kIpcHeaderSize>& bytes);

}  // namespace orvex::discord_presence
