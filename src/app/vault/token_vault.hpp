// Tokens kept by the page only as sealed blobs: AES-256-GCM under the device key, a fresh 12-byte
// nonce per blob, the result written as the compact EncryptedBlob text.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/vault/device_key.hpp"
#include "base/platform/dirs.hpp"

namespace orvex::vault {

// The EncryptedBlob text of `token` under the key of `data_dir`; the clear text is zeroed before
// returning. Errors: those of load_device_key, "Echec chiffrement: {}".
std::expected<std::string, std::string> encrypt_token(std::string token, const platform::DataDir& data_dir);

// The clear text of a blob. Errors, in the order checked:
//   "Echec parsing du blob chiffre: {}"  (the key is not loaded for such a blob)
//   those of load_device_key
//   "Decodage du nonce: {}", "Nonce AES-GCM invalide: attendu 12 octets, reçu {}."
//   "Decodage du ciphertext: {}", "Echec dechiffrement: {}", "UTF-8 invalide: {}"
std::expected<std::string, std::string> decrypt_token_blob(std::string_view blob_text,
                                                           const platform::DataDir& data_dir);

// The command body: the same as decrypt_token_blob.
std::expected<std::string, std::string> decrypt_token(std::string_view blob_text, const platform::DataDir& data_dir);

// The sealing and opening under a key already loaded.
std::expected<std::string, std::string> seal_token(std::string_view token, const DeviceKey& key);
std::expected<std::string, std::string> open_token_blob(std::string_view blob_text, const DeviceKey& key);

}  // namespace orvex::vault
