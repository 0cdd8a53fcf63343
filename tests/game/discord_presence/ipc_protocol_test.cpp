// The pure pieces of the Discord IPC client: frame bytes, socket folders, nonces.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "game/discord_presence/ipc_folders.hpp"
#include "game/discord_presence/ipc_frame.hpp"
#include "game/discord_presence/ipc_nonce.hpp"

namespace orvex::discord_presence {
namespace {

TEST(IpcFrame, HeaderIsLittleEndianOpcodeThenLength) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes: read as a plain C string, the expected text would end after
  // its first byte. Opcode 1 gives 01 00 00 00, the length 2 gives 02 00 00 00, then come the two
  // payload bytes.
  EXPECT_EQ(encode_ipc_frame(ipc_opcode::kFrame, "{}"), "\x01\0\0\0\x02\0\0\0{}"s);
  // Opcode 0 with no payload: the header is still written in full, eight zero bytes.
  EXPECT_EQ(encode_ipc_frame(ipc_opcode::kHandshake, ""), std::string(8, '\0'));

  struct Case {
    std::array<unsigned char, 8> bytes;
    std::uint32_t opcode;
    std::uint32_t length;
  };
  // 0x10, 0x27 read low byte first is 0x2710, or 10000. The second row has four different opcode
  // bytes, so any swap shows, and the largest length, which the decoder passes on without judging
  // it.
  const std::vector<Case> cases = {
      {{0x04, 0, 0, 0, 0x10, 0x27, 0, 0}, ipc_opcode::kPong, 10000},
      {{0x04, 0x03, 0x02, 0x01, 0xff, 0xff, 0xff, 0xff}, 0x01020304u, 0xffffffffu},
  };
  for (const auto& c : cases) {
    const IpcHeader header = decode_ipc_header(c.bytes);
    EXPECT_EQ(header.opcode, c.opcode);
    EXPECT_EQ(header.length, c.length);
  }

  // 70000 is 0x011170, so the length bytes are 70 11 01 00.
  const std::string payload(70000, 'x');  // length spans three bytes
  const std::string frame = encode_ipc_frame(ipc_opcode::kClose, payload);
  std::array<unsigned char, 8> head{};
  std::copy_n(frame.begin(), 8, head.begin());
  EXPECT_EQ(decode_ipc_header(head).length, payload.size());
  EXPECT_EQ(frame.substr(8), payload);
}

TEST(IpcFolders, RuntimeThenTemporaryThenTmp) {
  struct Case {
    const char* name;
    std::map<std::string, std::string, std::less<>> env;
    std::vector<std::filesystem::path> expected;
  };
  // /tmp closes every expected list, so there is always a folder to search. Where a name repeats,
  // its first place counts.
  const std::vector<Case> cases = {
      {"both set", {{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"TMPDIR", "/var/tmp/me"}},
       {"/run/user/1000", "/var/tmp/me", "/tmp"}},
      {"nothing set", {}, {"/tmp"}},
      {"empty values are unset", {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", ""}}, {"/tmp"}},
      {"TMPDIR only", {{"TMPDIR", "/scratch"}}, {"/scratch", "/tmp"}},
      {"a folder named twice is searched once", {{"XDG_RUNTIME_DIR", "/tmp"}, {"TMPDIR", "/tmp"}}, {"/tmp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(discord_ipc_folders(platform::fixed_env(c.env)), c.expected);
  }
  EXPECT_EQ(discord_ipc_socket_name(0), "discord-ipc-0");
  EXPECT_EQ(discord_ipc_socket_name(9), "discord-ipc-9");
}

TEST(IpcNonce, FreshUuidForm) {
  // The fixed 4 and the [89ab] are the version and variant digits of a random UUID; hex digits
  // must be lower case.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string nonce = make_ipc_nonce();
    EXPECT_TRUE(std::regex_match(nonce, form)) << nonce;
    seen.insert(nonce);
  }
  // The set drops duplicates, so 100 entries mean that no nonce came twice.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace orvex::discord_presence
