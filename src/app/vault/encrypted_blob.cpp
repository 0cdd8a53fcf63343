/*
 * Converts a blob between struct and text, leaving both directions to the generic record
 * functions.
 */
#include "app/vault/encrypted_blob.hpp"

namespace orvex::records {

std::expected<EncryptedBlob, std::string> parse_encrypted_blob(std::string_view text) {
  return read_from_text<EncryptedBlob>(text);
}

std::string serialize_encrypted_blob(const EncryptedBlob& blob) { return to_compact(blob); }

}  // namespace orvex::records
