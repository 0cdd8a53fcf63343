// The vault's blob text: what reads, what is refused, and the exact compact form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/vault/encrypted_blob.hpp"
#include "base/records/record_cases.hpp"

namespace {

using namespace orvex::records;

// Reads the vault's blob from JSON and writes it back, pinning the error texts with their
// positions. Unknown keys are passed over, while a repeated, missing or wrongly typed field is
// refused.
TEST(EncryptedBlobText, ReadAndRefused) {
  // Columns count from 1 and name the last character read: the second "nonce" key closes at column
  // 20, and the number 12 ends at column 11.
  orvex::test::expect_read<EncryptedBlob>({
      {"blob with an extra key", R"( {"nonce":"n","ciphertext":"c","v":2} )", ""},
      {"blob nonce twice", R"({"nonce":"n","nonce":"m","ciphertext":"c"})",
       "duplicate field `nonce` at line 1 column 20"},
      {"blob without ciphertext", R"({"nonce":"n"})", "missing field `ciphertext` at line 1 column 13"},
      {"blob nonce a number", R"({"nonce":12,"ciphertext":"c"})",
       "invalid type: integer `12`, expected a string at line 1 column 11"},
  });
}

TEST(EncryptedBlobText, CompactNonceFirst) {
  const EncryptedBlob blob{"AAAAAAAAAAAAAAAA", "q83vASNFZ4mrze8BI0VniQ=="};
  const std::string text = serialize_encrypted_blob(blob);
  EXPECT_EQ(text, R"({"nonce":"AAAAAAAAAAAAAAAA","ciphertext":"q83vASNFZ4mrze8BI0VniQ=="})");
  auto back = parse_encrypted_blob(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->nonce, blob.nonce);
  EXPECT_EQ(back->ciphertext, blob.ciphertext);
}

}  // namespace
