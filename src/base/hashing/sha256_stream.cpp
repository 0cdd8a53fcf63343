/*
 * Wraps OpenSSL's EVP digest calls around one context that lives as long as the object. The order
 * is start(), any number of update() calls, then finish_hex(); start() must come again before the
 * next digest, and update() may follow only a start() that returned true.
 */
#include "base/hashing/sha256_stream.hpp"

#include <openssl/evp.h>

#include <cstdint>
#include <span>

#include "base/codec/hex.hpp"

namespace orvex::hashing {

struct Sha256Stream::State {
  EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(fetched);
  }
};

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) {}
Sha256Stream::~Sha256Stream() = default;

bool Sha256Stream::start() {
  // EVP_sha256() steps in when the fetch gave null.
  const EVP_MD* md = state_->fetched ? state_->fetched : EVP_sha256();
  return state_->ctx && EVP_DigestInit_ex(state_->ctx, md, nullptr) == 1;
}

void Sha256Stream::update(const void* bytes, std::size_t length) { EVP_DigestUpdate(state_->ctx, bytes, length); }

std::string Sha256Stream::finish_hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(state_->ctx, digest, &size);
  return codec::encode_hex(std::span<const std::uint8_t>(digest, size));
}

}  // namespace orvex::hashing
