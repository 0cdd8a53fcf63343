/*
 * Checks that encode_launch and decode_launch are exact inverses for arguments and working
 * directory, and that decode_launch turns malformed bytes into a specific error text.
 */
#include "shell/setup/launch_message.hpp"

#include <gtest/gtest.h>

namespace orvex::shell {
namespace {

TEST(LaunchMessage, RoundTripsEveryArgumentByteForByte) {
  // The explicit length 10 keeps the text after the embedded nul, which would otherwise end the
  // string at 3. The 70000-byte argument is more than a 16-bit length could hold.
  const std::vector<ForwardedLaunch> launches{
      {{}, ""},
      {{"/opt/orvex/orvex-ulmar-launcher"}, "/home/player"},
      {{"launcher", "", "--flag=é", std::string("nul\0inside", 10), std::string(70000, 'x')}, "/tmp/dossier à espace"},
  };
  for (const auto& launch : launches) {
    const std::string bytes = encode_launch(launch);
    auto decoded = decode_launch(bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, launch);
  }
}

TEST(LaunchMessage, RefusesWhatNoLauncherSends) {
  const std::string good = encode_launch({{"a", "bc"}, "/d"});
  std::string lying_count = good;
  lying_count[8] = char(0xFF);  // first byte of the argument count
  struct Case {
    std::string name;
    std::string bytes;
    std::string error;
  };
  // The texts also fix the order of the checks: the oversized message has no valid first eight
  // bytes either, yet its size is what gets reported.
  const std::vector<Case> cases{
      {"empty", "", "not a launch message"},
      {"other magic", "HELLO123" + good.substr(8), "not a launch message"},
      {"cut in the count", good.substr(0, 10), "truncated launch message"},
      {"cut in an argument", good.substr(0, good.size() - 1), "truncated launch message"},
      {"count beyond the bytes", lying_count, "truncated launch message"},
      {"trailing bytes", good + "x", "trailing bytes after launch message"},
      {"too large", std::string(kMaxLaunchMessageBytes + 1, 'x'), "launch message too large"},
  };
  for (const auto& c : cases) {
    auto decoded = decode_launch(c.bytes);
    ASSERT_FALSE(decoded) << c.name;
    EXPECT_EQ(decoded.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace orvex::shell
