// An Ed25519 key pair for a test (fresh, or read from a PEM file), made with OpenSSL, and signatures
// over given bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "base/codec/base64.hpp"
#include "base/codec/hex.hpp"

namespace orvex::test {

// Move-only owner of one EVP_PKEY. Both constructors throw when there is no key, so the signing
// and export methods use the pointer without a check of their own.
class SigningKey {
 public:
  SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
    if (!key_) throw std::runtime_error("Ed25519 key generation failed");
  }

  static SigningKey from_pem(const std::string& file) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(file.c_str(), "r"), BIO_free);
    if (!bio) throw std::runtime_error("cannot open " + file);
    // The private constructor takes the parsed key over and turns the null of a failed parse into
    // an exception.
    return SigningKey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  }

  std::string public_key_hex() const {
    std::vector<std::uint8_t> raw(32);
    std::size_t len = raw.size();
    // len goes in as the room available and comes back as the bytes written. A raw Ed25519 public
    // key is 32 bytes, so the text has 64 hex digits.
    if (EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &len) != 1 || len != 32) {
      throw std::runtime_error("no raw public key");
    }
    return codec::encode_hex(raw);
  }

  std::vector<std::uint8_t> sign(std::string_view message) const {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::vector<std::uint8_t> sig(64);
    std::size_t len = sig.size();
    // Ed25519 does its own hashing, so the digest argument must stay null and the whole message
    // goes through one EVP_DigestSign call instead of updates.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig.data(), &len, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      throw std::runtime_error("Ed25519 signing failed");
    }
    return sig;
  }

  std::string sign_base64(std::string_view message) const { return codec::encode_base64(sign(message)); }

 private:
  explicit SigningKey(EVP_PKEY* key) : key_(key) {
    if (!key_) throw std::runtime_error("no Ed25519 key");
  }
  struct Free {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  std::unique_ptr<EVP_PKEY, Free> key_;
};

}  // namespace orvex::test
