// The token vault's only output: nonce and AES-256-GCM ciphertext (tag appended), each in standard
// padded base64. The page stores its compact text and hands it back unchanged.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/records/record.hpp"

namespace orvex::records {

struct EncryptedBlob {
  std::string nonce;       // 12 bytes: 16 base64 characters
  std::string ciphertext;  // token bytes + 16-byte tag
};
ORVEX_RECORD(EncryptedBlob, "EncryptedBlob",
             field("nonce", &EncryptedBlob::nonce, required),
             field("ciphertext", &EncryptedBlob::ciphertext, required))

// The reader's own message; the vault words its failure around it.
std::expected<EncryptedBlob, std::string> parse_encrypted_blob(std::string_view text);
std::string serialize_encrypted_blob(const EncryptedBlob& blob);

}  // namespace orvex::records
