/*
 * Compresses known text with Brotli and checks that decode gives it back exactly, or fails with a
 * message that names the asset's path. Damage is tried both in the stream and in the recorded
 * size.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/assets/decode.hpp"

namespace orvex::assets {
namespace {

std::vector<std::uint8_t> compress(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  // size goes in as the buffer's capacity, an upper bound for this input, and comes back as the
  // length written, to which the buffer is then cut.
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

TEST(AssetDecode, GivesTheBytesOrNamesTheDamagedEntry) {
  const std::string text = "console.log('é — \\u2028');\n" + std::string(5000, 'x');
  const auto packed = compress(text);
  auto damaged = packed;
  damaged[damaged.size() / 2] ^= 0x5a;
  const std::vector<std::uint8_t> truncated(packed.begin(), packed.begin() + packed.size() / 2);

  struct Case {
    std::string_view name;
    // A view of one of the vectors above, which must outlive the cases.
    std::span<const std::uint8_t> stream;
    std::size_t size;
    bool ok;
  };
  // The two cases off by one use the intact stream, so only comparing the output's length with the
  // recorded size can refuse them.
  const std::vector<Case> cases{
      {"intact", packed, text.size(), true},
      {"bit flipped", damaged, text.size(), false},
      {"truncated", truncated, text.size(), false},
      {"longer than recorded", packed, text.size() - 1, false},
      {"shorter than recorded", packed, text.size() + 1, false},
      {"empty stream", {}, 0, false},
  };
  for (const auto& c : cases) {
    auto out = decode(Asset{"/assets/a.js", "text/javascript", c.stream, c.size});
    EXPECT_EQ(out.has_value(), c.ok) << c.name;
    if (out) EXPECT_EQ(*out, text);
    else EXPECT_EQ(out.error(), "asset /assets/a.js could not be decompressed") << c.name;
  }
}

TEST(AssetDecode, EmptyFile) {
  // Brotli turns empty input into a stream that is not empty, unlike the refused "empty stream"
  // case above.
  const auto packed = compress("");
  auto out = decode(Asset{"/empty.txt", "text/plain", packed, 0});
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "");
}

}  // namespace
}  // namespace orvex::assets
