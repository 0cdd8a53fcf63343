// Sealing and opening tokens: the blob's form, and every way a blob is refused.
#include "app/vault/token_vault.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/codec/base64.hpp"
#include "base/json/parse.hpp"
#include "vault_fixture.hpp"

namespace orvex::vault {
namespace {

namespace fs = std::filesystem;

// Seals tokens into JSON blobs and opens them again with the key kept in a temporary data folder,
// which the first sealing creates. The refusal cases start from one good blob and change a single
// thing, so each error text can be tied to the step that gives it. Those steps run in a fixed
// order: parsing, the nonce, the ciphertext's base64, decryption, and last the UTF-8 check.
class TokenVaultTest : public ::testing::Test, protected test_support::VaultFolder {
 protected:
  // A failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
  // value; the test then goes on with an empty blob.
  std::string seal(const std::string& token) {
    auto blob = encrypt_token(token, data);
    EXPECT_TRUE(blob) << blob.error();
    return blob.value_or("");
  }
  // Doubled braces are literal ones to fmt. The values are inserted without escaping, so they must
  // not contain quotes or backslashes.
  static std::string blob_text(std::string_view nonce, std::string_view ciphertext) {
    return fmt::format(R"({{"nonce":"{}","ciphertext":"{}"}})", nonce, ciphertext);
  }
};

TEST_F(TokenVaultTest, RoundTripAndBlobForm) {
  const std::vector<std::string> tokens = {"", "a", "eyJhbGciOi.eyJzdWIi.sig", "accentué … 😀",
                                           std::string(100000, 'x')};
  for (const std::string& token : tokens) {
    SCOPED_TRACE(token.substr(0, 20));
    const std::string blob = seal(token);
    // Compact, nonce first, exactly the two keys.
    ASSERT_TRUE(blob.starts_with(R"({"nonce":")")) << blob;
    auto value = json::parse(blob);
    ASSERT_TRUE(value);
    ASSERT_EQ(value->if_object()->size(), 2u);
    const std::string& nonce = *value->find("nonce")->if_string();
    const std::string& ciphertext = *value->find("ciphertext")->if_string();
    // Rebuilding the text from its two values shows that there are no spaces and no further keys.
    EXPECT_EQ(blob, blob_text(nonce, ciphertext));
    // 12 nonce bytes make 16 base64 characters without padding.
    EXPECT_EQ(nonce.size(), 16u);
    // The tag adds 16 bytes to the token: "a" gives 17.
    EXPECT_EQ(codec::decode_base64(ciphertext)->size(), token.size() + 16);
    if (token.empty()) {
      // The tag alone, 16 bytes, takes six groups of four characters, padding included.
      EXPECT_EQ(ciphertext.size(), 24u);
    }

    auto clear = decrypt_token(blob, data);
    ASSERT_TRUE(clear) << clear.error();
    EXPECT_EQ(*clear, token);
  }
}

TEST_F(TokenVaultTest, SameTokenTwiceGivesTwoBlobsThatBothOpen) {
  const std::string first = seal("same");
  const std::string second = seal("same");
  // Equal blobs would mean that a nonce was used twice under the same key.
  EXPECT_NE(first, second);
  EXPECT_EQ(decrypt_token(first, data).value_or("?"), "same");
  EXPECT_EQ(decrypt_token(second, data).value_or("?"), "same");
}

TEST_F(TokenVaultTest, RefusedBlobs) {
  const std::string good = seal("abcd");  // 20 sealed bytes: one "=" of padding
  const auto value = *json::parse(good);
  const std::string nonce = *value.find("nonce")->if_string();
  const std::string ciphertext = *value.find("ciphertext")->if_string();
  ASSERT_TRUE(ciphertext.ends_with("=") && !ciphertext.ends_with("=="));

  std::string altered = ciphertext;
  // The new character is still in the base64 alphabet and differs from the old one, so decoding
  // succeeds and the tag check has to refuse the blob.
  altered[0] = altered[0] == 'A' ? 'B' : 'A';
  std::string unpadded = ciphertext.substr(0, ciphertext.size() - 1);
  const std::string nonce8 = codec::encode_base64(std::string(8, '\x01'));
  const std::string nonce16 = codec::encode_base64(std::string(16, '\x01'));

  auto key = load_device_key(data);
  ASSERT_TRUE(key);
  // Sealed with the folder's own key, so decryption succeeds and only the UTF-8 check is left to
  // fail.
  const std::string not_utf8 = *seal_token("ok\xFF", *key);

  struct Case {
    const char* name;
    std::string blob;
    std::string expected;  // the clear text, or "error:" + the text (or its start, ending in "…")
  };
  // Two cases pair a nonce of the wrong length with broken base64 and expect the nonce's error,
  // which shows that its length is checked before the ciphertext is decoded. Symbol numbers are
  // character codes, 45 for "-" and 95 for "_", and offsets count from 0.
  const std::vector<Case> cases = {
      {"extra key", fmt::format(R"( {{"v":1,"nonce":"{}","ciphertext":"{}","x":[true]}} )", nonce, ciphertext), "abcd"},
      {"nonce twice", fmt::format(R"({{"nonce":"{}","nonce":"{}","ciphertext":"{}"}})", nonce, nonce, ciphertext),
       "error:Echec parsing du blob chiffre: …"},
      {"ciphertext missing", fmt::format(R"({{"nonce":"{}"}})", nonce), "error:Echec parsing du blob chiffre: …"},
      {"nonce not a text", fmt::format(R"({{"nonce":12,"ciphertext":"{}"}})", ciphertext),
       "error:Echec parsing du blob chiffre: …"},
      {"trailing text", good + "x", "error:Echec parsing du blob chiffre: …"},
      {"no JSON", "nonce", "error:Echec parsing du blob chiffre: …"},
      {"nonce of 8 bytes, broken ciphertext", blob_text(nonce8, "**not base64**"),
       "error:Nonce AES-GCM invalide: attendu 12 octets, reçu 8."},
      {"nonce of 16 bytes, broken ciphertext", blob_text(nonce16, "-_"),
       "error:Nonce AES-GCM invalide: attendu 12 octets, reçu 16."},
      {"nonce of 0 bytes", blob_text("", ciphertext), "error:Nonce AES-GCM invalide: attendu 12 octets, reçu 0."},
      {"nonce url-safe", blob_text("-" + nonce.substr(1), ciphertext),
       "error:Decodage du nonce: Invalid symbol 45, offset 0."},
      {"ciphertext without padding", blob_text(nonce, unpadded), "error:Decodage du ciphertext: Invalid padding."},
      {"ciphertext with -", blob_text(nonce, "-" + ciphertext.substr(1)),
       "error:Decodage du ciphertext: Invalid symbol 45, offset 0."},
      {"ciphertext with _", blob_text(nonce, ciphertext.substr(0, 4) + "_" + ciphertext.substr(5)),
       "error:Decodage du ciphertext: Invalid symbol 95, offset 4."},
      {"one character changed", blob_text(nonce, altered), "error:Echec dechiffrement: aead error"},
      {"other nonce", blob_text(codec::encode_base64(std::string(12, '\0')), ciphertext),
       "error:Echec dechiffrement: aead error"},
      {"clear text not UTF-8", not_utf8, "error:UTF-8 invalide: invalid utf-8 sequence of 1 bytes from index 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto clear = decrypt_token_blob(c.blob, data);
    const std::string got = clear ? *clear : "error:" + clear.error();
    if (c.expected.ends_with("…")) {
      // The ellipsis takes several bytes in UTF-8, so its length is measured, not taken as 1. The
      // answer must also be longer than the start, so a detail has to follow the prefix.
      const std::string start = c.expected.substr(0, c.expected.size() - std::string_view("…").size());
      EXPECT_TRUE(got.starts_with(start) && got.size() > start.size()) << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST_F(TokenVaultTest, MalformedBlobLeavesTheKeyAlone) {
  auto clear = decrypt_token(R"({"nonce":"AAAAAAAAAAAAAAAA"})", data);
  ASSERT_FALSE(clear);
  EXPECT_TRUE(clear.error().starts_with("Echec parsing du blob chiffre: ")) << clear.error();
  // Parsing comes before the key is loaded, so a malformed blob does not even create the data
  // folder.
  EXPECT_FALSE(fs::exists(data));
}

}  // namespace
}  // namespace orvex::vault
