/*
 * Packs an opcode and a payload into one frame, and unpacks a frame's first eight bytes into two
 * numbers, by shifts alone, so the host's byte order never matters.
 */
#include "game/discord_presence/ipc_frame.hpp"

namespace orvex::discord_presence {
namespace {

void append_u32_le(std::string& out, std::uint32_t v) {
  // Lowest byte first: 0x00000102 goes out as 02 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xffu));
}

std::uint32_t read_u32_le(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::string encode_ipc_frame(std::uint32_t opcode, std::string_view payload) {
  std::string out;
  out.reserve(kIpcHeaderSize + payload.size());
  append_u32_le(out, opcode);
  append_u32_le(out, static_cast<std::uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

IpcHeader decode_ipc_header(const std::array<unsigned char, kIpcHeaderSize>& bytes) {
  // The length is returned as received; IpcSocket checks it against kMaxIpcPayload before
  // allocating.
  return IpcHeader{.opcode = read_u32_le(bytes.data()), .length = read_u32_le(bytes.data() + 4)};
}

}  // namespace orvex::discord_presence
