/*
 * Encrypts and decrypts whole byte strings with AES-256-GCM through OpenSSL's EVP interface. Both
 * directions run the same course: a fresh context, the cipher, the nonce length, key and nonce,
 * the data in pieces, and the tag last. Calls share nothing but OpenSSL's per-thread error queue,
 * which the failure paths empty. Sealing passes on OpenSSL's reason for a failure, while opening
 * gives one fixed text.
 */
#include "app/vault/aes_gcm.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace orvex::vault {

namespace {

constexpr std::string_view kOpaqueError = "aead error";

// EVP takes int lengths: longer inputs go through in pieces.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Takes the oldest queued error and drops the rest, so that a later call on this thread does not
// report a stale cause.
std::string openssl_error() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::string(kOpaqueError);
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> seal_aes256_gcm(
    std::span<const std::uint8_t, kAesGcmKeySize> key, std::span<const std::uint8_t, kAesGcmNonceSize> nonce,
    std::span<const std::uint8_t> plain) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  // Key and nonce wait for a second init because the nonce length can be set only once the context
  // knows its cipher, and must be set before the nonce is read.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1) {
    return std::unexpected(openssl_error());
  }
  std::vector<std::uint8_t> out(plain.size() + kAesGcmTagSize);
  std::size_t written = 0;
  // Empty input skips the loop and yields just the tag. An input of 2^30 + 5 bytes takes two
  // turns, one of 2^30 bytes and one of 5.
  for (std::size_t at = 0; at < plain.size();) {
    const std::size_t piece = std::min(kMaxPiece, plain.size() - at);
    int n = 0;
    if (EVP_EncryptUpdate(ctx.get(), out.data() + written, &n, plain.data() + at, static_cast<int>(piece)) != 1) {
      return std::unexpected(openssl_error());
    }
    written += static_cast<std::size_t>(n);
    at += piece;
  }
  int n = 0;
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &n) != 1) return std::unexpected(openssl_error());
  written += static_cast<std::size_t>(n);
  // The tag exists only after EVP_EncryptFinal_ex has run; it goes right behind the ciphertext,
  // into the 16 bytes reserved above.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kAesGcmTagSize), out.data() + written) !=
      1) {
    return std::unexpected(openssl_error());
  }
  out.resize(written + kAesGcmTagSize);
  return out;
}

std::expected<SecretBuffer, std::string> open_aes256_gcm(std::span<const std::uint8_t, kAesGcmKeySize> key,
                                                         std::span<const std::uint8_t, kAesGcmNonceSize> nonce,
                                                         std::span<const std::uint8_t> sealed) {
  const auto fail = [] {
    ERR_clear_error();
    return std::unexpected(std::string(kOpaqueError));
  };
  // Guards the subtraction below, which would wrap round for input shorter than a tag. Exactly 16
  // bytes is an acceptable length: an empty plaintext.
  if (sealed.size() < kAesGcmTagSize) return fail();
  const std::size_t data_size = sealed.size() - kAesGcmTagSize;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1) {
    return fail();
  }
  // Room for one extra block, although GCM never holds any back.
  SecretBuffer out(data_size + 16);
  std::size_t written = 0;
  for (std::size_t at = 0; at < data_size;) {
    const std::size_t piece = std::min(kMaxPiece, data_size - at);
    int n = 0;
    // These bytes are not authenticated yet; they leave the function only if the final call
    // accepts the tag.
    if (EVP_DecryptUpdate(ctx.get(), out.data() + written, &n, sealed.data() + at, static_cast<int>(piece)) != 1) {
      return fail();
    }
    written += static_cast<std::size_t>(n);
    at += piece;
  }
  // EVP wants a writable tag buffer.
  std::uint8_t tag[kAesGcmTagSize];
  std::copy_n(sealed.data() + data_size, kAesGcmTagSize, tag);
  int n = 0;
  // The expected tag has to be set before EVP_DecryptFinal_ex, which does the comparison.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kAesGcmTagSize), tag) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &n) != 1) {
    return fail();  // `out` is wiped as it goes
  }
  written += static_cast<std::size_t>(n);
  // Cuts off the spare block: 40 sealed bytes mean 24 of data, a 40-byte buffer and 24 bytes
  // returned.
  out.truncate(written);
  return out;
}

}  // namespace orvex::vault
