#include "net/trust/ed25519.hpp"

#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>

namespace orvex::trust {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

bool verify(std::span<const std::uint8_t, kEd25519PublicKeySize> public_key,
            std::span<const std::uint8_t, kEd25519SignatureSize> signature, std::string_view message) {
  const std::unique_ptr<EVP_PKEY, PkeyFree> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
  if (!key) return false;
  const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx) return false;
  // Ed25519 hashes inside the algorithm: no digest is named, and the message goes in one piece.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace

bool verify_ed25519(std::span<const std::uint8_t, kEd25519PublicKeySize> public_key,
                    std::span<const std::uint8_t, kEd25519SignatureSize> signature, std::string_view message) {
  const bool ok = verify(public_key, signature, message);
  // A refusal leaves entries on OpenSSL's per-thread error queue; later TLS errors on this thread
  // must not be blamed on it.
  if (!ok) ERR_clear_error();
  return ok;
}

}  // namespace orvex::trust
