/*
 * Decides whether a raw manifest text may be used. The text is read twice, once into the typed
 * record that is returned and once into the canonical bytes the signature covers; both reads must
 * start from the same string for the signature to vouch for the record. The signature is then
 * base64-decoded, checked for length and tried against the keys in order. Each failure returns at
 * once with a message, so a SignedManifest is built only after a successful verification.
 */
#include "sync/modpack_state/signed_manifest_gate.hpp"

#include <span>
#include <utility>

#include "base/codec/base64.hpp"
#include "base/codec/hex.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "orvex/build_settings.hpp"
#include "base/text/unicode_trim.hpp"
#include "net/trust/canonical_json.hpp"
#include "net/trust/ed25519.hpp"
#include "net/trust/signature_text.hpp"

namespace orvex::modpack_state {
namespace {

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

// ["k1", "k2"]: each id quoted, with its quotes and backslashes escaped.
std::string quoted_key_ids(const std::vector<records::ManifestSignatureEntry>& entries) {
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ", ";
    out += '"';
    for (const char c : entries[i].keyId) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  out += ']';
  return out;
}

// Whether some usable key of the list verifies `signature` over `message`.
bool verified_by_a_trusted_key(std::span<const std::string_view> trusted_keys, const codec::Bytes& signature,
                               std::string_view message) {
  // The span has a fixed extent and covers its full length from signature.data(), so the caller
  // must have checked the size first; require_signed_manifest does.
  const std::span<const std::uint8_t, trust::kEd25519SignatureSize> sig(signature.data(),
                                                                         trust::kEd25519SignatureSize);
  for (const std::string_view key_text : trusted_keys) {
    auto key = codec::decode_hex(key_text);
    if (!key) {
      log::warn(log::kCommandsTarget, "Cle publique manifest hex invalide ignoree: {}", key.error());
      continue;
    }
    // Needed before the fixed-size span below, which would otherwise read past the end of a
    // shorter key. The loop goes on, so one bad entry does not hide a good key after it.
    if (key->size() != trust::kEd25519PublicKeySize) {
      log::warn(log::kCommandsTarget, "Cle publique manifest invalide ignoree: Invalid public key");
      continue;
    }
    const std::span<const std::uint8_t, trust::kEd25519PublicKeySize> public_key(key->data(),
                                                                                   trust::kEd25519PublicKeySize);
    if (trust::verify_ed25519(public_key, sig, message)) return true;
  }
  // Also the result for an empty list or one with no usable key: nothing verifies, and the gate
  // refuses.
  return false;
}

}  // namespace

std::expected<SignedManifest, std::string> require_signed_manifest(const std::optional<std::string>& raw) {
  return require_signed_manifest(raw, build::manifest_public_keys);
}

std::expected<SignedManifest, std::string> require_signed_manifest(const std::optional<std::string>& raw,
                                                                   std::span<const std::string_view> trusted_keys) {
  // Trimming serves this emptiness test alone; both reads below take the text as received.
  if (!raw || text::trim_unicode_whitespace(*raw).empty()) {
    return fail(
        "Manifest signé manquant: cette opération exige le manifest brut signé (Ed25519). Resynchronisez le modpack "
        "pour récupérer un manifest signé.");
  }

  // The typed read refuses a repeated member, so the record used below is the one the canonical
  // bytes (where the last occurrence would win) actually cover.
  auto manifest = records::parse_modpack_manifest(*raw);
  if (!manifest) return fail("Manifest signé illisible: " + manifest.error());

  // An empty string counts as no signature. requireSignature is logged but not consulted, so a
  // manifest that sets it to false is refused as well.
  if (!manifest->signature || manifest->signature->empty()) {
    log::error(log::kCommandsTarget, "Manifest non signé refusé (strict=true, require_signature={}).",
               manifest->requireSignature);
    return fail("Manifest non signé. Synchronisation bloquée — installation protégée.");
  }

  // The signed bytes straight from the text, in one pass: a manifest of many files is never held
  // as a value tree beside its record.
  auto text = trust::read_manifest_text(*raw);
  if (!text) return fail("Parsing du manifest echoue: " + text.error().to_string());
  auto signed_bytes = std::move(text->signed_bytes);
  if (!signed_bytes) return fail("Serialisation echouee: " + signed_bytes.error());

  // Information only: verification below uses the single signature member, so these entries can
  // neither replace nor rescue it.
  if (!manifest->signatures.empty()) {
    log::info(log::kCommandsTarget, "Manifest porte {} signature(s) additionnelle(s) (parsing seul, non appliquées): {}",
              manifest->signatures.size(), quoted_key_ids(manifest->signatures));
  }

  auto signature = trust::decode_signature_text(*manifest->signature);
  if (!signature) return fail("Décodage base64 échoué: " + signature.error());
  if (signature->size() != trust::kEd25519SignatureSize) return fail("Signature invalide: Invalid signature");

  if (!verified_by_a_trusted_key(trusted_keys, *signature, *signed_bytes)) {
    log::error(log::kCommandsTarget, "Signature du manifest invalide — synchronisation bloquee.");
    return fail("Signature du manifest invalide. Synchronisation bloquee pour proteger l'installation.");
  }
  log::info(log::kCommandsTarget, "Signature Ed25519 verifiee avec succes.");
  // The record is moved out last, since the signature and key ids are read from it above.
  return SignedManifest{std::move(*manifest), *raw};
}

}  // namespace orvex::modpack_state
