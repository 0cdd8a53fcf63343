// The manifest signature check on arbitrary text: it must accept or refuse, never crash, and its
// one-pass reading of the text must agree with the value tree. Then, for any JSON object, the check
// must accept a correct signature over its canonical bytes even after the object is written out
// again in another layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/evp.h>

#include "base/codec/base64.hpp"
#include "base/codec/hex.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/logging/log.hpp"
#include "net/trust/canonical_json.hpp"
#include "sync/manifest/verify_signed_manifest.hpp"

namespace json = orvex::json;
namespace manifest = orvex::manifest;
namespace trust = orvex::trust;

// The logger is no part of this harness: every line is dropped.
namespace orvex::log {
bool enabled(Level, std::string_view) { return false; }
void write(Level, std::string_view, std::string_view) {}
}  // namespace orvex::log

namespace {

struct Signer {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
  std::string public_hex;

  Signer() {
    // A fixed private key: every run signs alike.
    std::uint8_t seed[32];
    for (int i = 0; i < 32; ++i) seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
    key.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed));
    std::uint8_t pub[32];
    std::size_t len = sizeof pub;
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), pub, &len) != 1) std::abort();
    public_hex = orvex::codec::encode_hex(std::span<const std::uint8_t>(pub, len));
  }

  std::string sign_base64(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::vector<std::uint8_t> sig(64);
    std::size_t len = sig.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig.data(), &len, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      std::abort();
    }
    return orvex::codec::encode_base64(sig);
  }
};

const Signer& signer() {
  static const Signer s;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool require = size > 0 && (data[0] & 1) != 0;
  const auto direct = manifest::verify_signed_manifest(text, signer().public_hex, require);
  if (!direct && direct.error().outermost().empty()) std::abort();

  auto value = json::parse(text);
  // The check reads the text in one pass: it must agree with the value tree on the verdict, the
  // error, the signed bytes and the members it looks at.
  const auto one_pass = trust::read_manifest_text(text);
  if (one_pass.has_value() != value.has_value()) std::abort();
  if (!value) {
    if (one_pass.error().to_string() != value.error().to_string()) std::abort();
    return 0;
  }
  const auto tree_bytes =
      value->is_object() ? trust::manifest_signed_bytes(*value) : trust::write_canonical_json(*value);
  if (one_pass->signed_bytes != tree_bytes) std::abort();
  const json::Value* signature = value->is_object() ? value->find("signature") : nullptr;
  const std::optional<std::string> tree_signature =
      signature != nullptr && signature->is_string() ? std::optional(*signature->if_string()) : std::nullopt;
  if (one_pass->signature != tree_signature) std::abort();
  const json::Value* demand = value->is_object() ? value->find("requireSignature") : nullptr;
  const bool tree_demand = demand != nullptr && demand->if_bool() != nullptr && *demand->if_bool();
  if (one_pass->require_signature != tree_demand) std::abort();
  if (!value->is_object()) return 0;
  const auto canonical = trust::manifest_signed_bytes(*value);
  if (!canonical) std::abort();  // a parsed value always has a canonical form

  // The canonical form is itself canonical.
  const auto reread = json::parse(*canonical);
  if (!reread || trust::manifest_signed_bytes(*reread) != canonical) std::abort();

  // Signed, written out pretty, with the signature wrapped over lines: must verify.
  std::string sig = signer().sign_base64(*canonical);
  sig.insert(40, "\n  ");
  (*value->if_object())["signature"] = json::Value(sig);
  const std::string rewritten = json::to_pretty(*value);
  const auto checked = manifest::verify_signed_manifest(rewritten, signer().public_hex, true);
  if (!checked && checked.error().outermost().rfind("Désérialisation du manifest après vérification", 0) != 0) std::abort();
  return 0;
}
