// The cipher layer against published AES-256-GCM vectors, and the UTF-8 check.
#include "app/vault/aes_gcm.hpp"

#include <gtest/gtest.h>

#include <array>

#include "base/codec/hex.hpp"
#include "app/vault/utf8_check.hpp"

namespace orvex::vault {
namespace {

// Checks sealing and opening with AES-256-GCM in both directions, then the UTF-8 check on its own.
// Sealed bytes are the ciphertext with a 16-byte tag behind it, and the tests alter, shorten or
// re-key that one buffer to see opening refuse it. The hex helper dereferences its result
// unchecked, so it may be given valid hex only.
std::vector<std::uint8_t> from_hex(std::string_view hex) { return *codec::decode_hex(hex); }

TEST(AesGcm, KnownVectorsSealAndOpen) {
  // All-zero key and nonce (the GCM paper's test cases 13 and 14).
  struct Case {
    std::string plain_hex;
    std::string sealed_hex;  // ciphertext then tag
  };
  const std::vector<Case> cases = {
      {"", "530f8afbc74536b9a963b4f1c4cb738b"},
      {"00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
  };
  const std::array<std::uint8_t, kAesGcmKeySize> key{};
  const std::array<std::uint8_t, kAesGcmNonceSize> nonce{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain_hex);
    auto sealed = seal_aes256_gcm(key, nonce, from_hex(c.plain_hex));
    ASSERT_TRUE(sealed) << sealed.error();
    // One comparison covers ciphertext and tag: 16 plain bytes give 32 sealed bytes, and an empty
    // text gives the 16-byte tag alone.
    EXPECT_EQ(*sealed, from_hex(c.sealed_hex));
    auto opened = open_aes256_gcm(key, nonce, *sealed);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(std::vector<std::uint8_t>(opened->bytes().begin(), opened->bytes().end()), from_hex(c.plain_hex));
  }
}

TEST(AesGcm, EveryAlterationFailsWithOneOpaqueText) {
  const std::array<std::uint8_t, kAesGcmKeySize> key{1, 2, 3};
  const std::array<std::uint8_t, kAesGcmNonceSize> nonce{9};
  const std::string_view plain = "secret";
  const auto sealed = *seal_aes256_gcm(key, nonce, {reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});

  auto flipped_body = sealed;
  // Byte 0 belongs to the ciphertext and the last byte to the tag, so each part is damaged
  // separately.
  flipped_body[0] ^= 1;
  auto flipped_tag = sealed;
  flipped_tag.back() ^= 0x80;
  // The 6-byte text seals to 22 bytes. Cutting one leaves 21, still longer than a tag, while 15
  // bytes cannot even hold the tag.
  const std::vector<std::uint8_t> truncated(sealed.begin(), sealed.end() - 1);
  const std::vector<std::uint8_t> too_short(sealed.begin(), sealed.begin() + 15);
  std::array<std::uint8_t, kAesGcmKeySize> other_key = key;
  other_key[31] = 1;

  struct Case {
    const char* name;
    // The span only refers to the key arrays above, which must outlive the cases.
    std::span<const std::uint8_t, kAesGcmKeySize> key;
    std::vector<std::uint8_t> sealed;
  };
  const std::vector<Case> cases = {
      {"body", key, flipped_body},      {"tag", key, flipped_tag},
      {"truncated", key, truncated},    {"shorter than a tag", key, too_short},
      {"other key", other_key, sealed}, {"empty", key, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = open_aes256_gcm(c.key, nonce, c.sealed);
    ASSERT_FALSE(opened);
    // The text is the same for every cause, so a caller cannot tell a wrong key from damaged data.
    EXPECT_EQ(opened.error(), "aead error");
  }
}

TEST(Utf8Check, FirstFaultIsDescribed) {
  struct Case {
    std::string text;
    std::optional<std::string> error;
  };
  // The index is where the faulty sequence starts, and the length counts the bytes that were still
  // a possible beginning. In "x\xE2\x82z" the bytes E2 82 could begin a character until "z" breaks
  // it: 2 bytes from index 1. When the text ends at that point instead, the sequence is called
  // incomplete.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"plain ascii", std::nullopt},
      {"\xC3\xA9t\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x98\x80", std::nullopt},
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", std::nullopt},  // U+FFFF, U+10FFFF
      {"ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},          // overlong
      {"\xE0\x80\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // surrogate
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
      {"x\xE2\x82z", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xF0\x9F\x98z", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"ok\xE2\x82", "incomplete utf-8 byte sequence from index 2"},
      {"\xC3", "incomplete utf-8 byte sequence from index 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(utf8_error(c.text), c.error);
  }
}

}  // namespace
}  // namespace orvex::vault
