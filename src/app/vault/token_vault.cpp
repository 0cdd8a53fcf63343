/*
 * Turns a token into blob text and back. Sealing draws a nonce, encrypts under the device key and
 * serializes both parts as base64; opening parses, decodes, decrypts and then checks the clear
 * bytes as UTF-8. The functions that take a data folder add the loading of the key, and opening is
 * split into helpers so that this load can fall between parsing and decoding. A failed step ends
 * the call with its error text.
 */
#include "app/vault/token_vault.hpp"

#include <fmt/format.h>

#include <array>

#include "base/codec/base64.hpp"
#include "app/vault/encrypted_blob.hpp"
#include "app/vault/aes_gcm.hpp"
#include "app/vault/os_random.hpp"
#include "app/vault/secret_buffer.hpp"
#include "app/vault/utf8_check.hpp"

namespace orvex::vault {

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Wipes the string on early returns and when an exception unwinds the call, such as the one
// fill_os_random can throw. It holds a reference, so the string must outlive it.
struct WipeOnExit {
  std::string& text;
  ~WipeOnExit() { wipe(text); }
};

// The blob's parts once read; the key is needed only after this.
struct BlobParts {
  std::array<std::uint8_t, kAesGcmNonceSize> nonce{};
  codec::Bytes sealed;
};

std::expected<records::EncryptedBlob, std::string> read_blob(std::string_view text) {
  auto blob = records::parse_encrypted_blob(text);
  if (!blob) return std::unexpected(fmt::format("Echec parsing du blob chiffre: {}", blob.error()));
  return blob;
}

std::expected<BlobParts, std::string> decode_blob(const records::EncryptedBlob& blob) {
  auto nonce = codec::decode_base64(blob.nonce);
  if (!nonce) return std::unexpected(fmt::format("Decodage du nonce: {}", nonce.error()));
  // Checked before the ciphertext is looked at.
  if (nonce->size() != kAesGcmNonceSize) {
    return std::unexpected(
        fmt::format("Nonce AES-GCM invalide: attendu {} octets, reçu {}.", kAesGcmNonceSize, nonce->size()));
  }
  auto sealed = codec::decode_base64(blob.ciphertext);
  if (!sealed) return std::unexpected(fmt::format("Decodage du ciphertext: {}", sealed.error()));
  BlobParts parts;
  // Fits the fixed array exactly, because any length other than 12 was turned away above.
  std::copy(nonce->begin(), nonce->end(), parts.nonce.begin());
  parts.sealed = std::move(*sealed);
  return parts;
}

// Decryption includes the tag check, so the UTF-8 check sees only authenticated bytes. The
// SecretBuffer is zeroed on return; the result is an ordinary string, and wiping it is left to the
// caller.
std::expected<std::string, std::string> open_parts(const BlobParts& parts, const DeviceKey& key) {
  auto clear = open_aes256_gcm(key.bytes(), parts.nonce, parts.sealed);
  if (!clear) return std::unexpected(fmt::format("Echec dechiffrement: {}", clear.error()));
  if (auto bad = utf8_error(clear->text())) return std::unexpected(fmt::format("UTF-8 invalide: {}", *bad));
  return std::string(clear->text());
}

}  // namespace

std::expected<std::string, std::string> seal_token(std::string_view token, const DeviceKey& key) {
  // GCM must not see the same nonce twice under one key, so each call draws a new one and stores
  // it in the blob for opening.
  std::array<std::uint8_t, kAesGcmNonceSize> nonce{};
  fill_os_random(nonce);
  auto sealed = seal_aes256_gcm(key.bytes(), nonce, bytes_of(token));
  if (!sealed) return std::unexpected(fmt::format("Echec chiffrement: {}", sealed.error()));
  // A 20-byte token gives 36 sealed bytes, hence 48 base64 characters beside the nonce's 16.
  return records::serialize_encrypted_blob({codec::encode_base64(nonce), codec::encode_base64(*sealed)});
}

std::expected<std::string, std::string> open_token_blob(std::string_view blob_text, const DeviceKey& key) {
  auto blob = read_blob(blob_text);
  if (!blob) return std::unexpected(blob.error());
  auto parts = decode_blob(*blob);
  if (!parts) return std::unexpected(parts.error());
  return open_parts(*parts, key);
}

std::expected<std::string, std::string> encrypt_token(std::string token, const platform::DataDir& data_dir) {
  // Set up before the key is loaded, so the token is wiped when loading fails too.
  WipeOnExit wipe_token{token};
  auto key = load_device_key(data_dir);
  if (!key) return std::unexpected(key.error());
  return seal_token(token, *key);
}

std::expected<std::string, std::string> decrypt_token_blob(std::string_view blob_text,
                                                           const platform::DataDir& data_dir) {
  // Parsing comes first because loading the key may create or replace the key file, which
  // unreadable blob text must not set off.
  auto blob = read_blob(blob_text);
  if (!blob) return std::unexpected(blob.error());
  // Loaded before the base64 is decoded: if both the key and the nonce are bad, the key's error is
  // the one reported.
  auto key = load_device_key(data_dir);
  if (!key) return std::unexpected(key.error());
  auto parts = decode_blob(*blob);
  if (!parts) return std::unexpected(parts.error());
  return open_parts(*parts, *key);
}

std::expected<std::string, std::string> decrypt_token(std::string_view blob_text, const platform::DataDir& data_dir) {
  return decrypt_token_blob(blob_text, data_dir);
}

}  // namespace orvex::vault
