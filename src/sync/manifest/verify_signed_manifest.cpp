/*
 * Decides whether raw manifest text becomes a typed manifest. One scan of the text yields the
 * signed bytes, the signature and the manifest's own demand for one; a non-blank signature leads
 * to the Ed25519 check, a missing or blank one to the unsigned path. The typed read comes last on
 * both paths and starts again from the raw text. Trying several keys repeats this whole sequence
 * for each key until one attempt succeeds.
 */
#include "sync/manifest/verify_signed_manifest.hpp"

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/codec/hex.hpp"
#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/text/unicode_trim.hpp"
#include "net/trust/canonical_json.hpp"
#include "net/trust/ed25519.hpp"
#include "net/trust/signature_text.hpp"

namespace orvex::manifest {
namespace {

std::unexpected<error::ContextError> fail(std::string message) {
  return std::unexpected(error::ContextError(std::move(message)));
}

std::unexpected<error::ContextError> fail(std::string message, std::string cause) {
  return std::unexpected(error::ContextError(std::move(message), std::move(cause)));
}

// The trimmed signature text, or none when the manifest counts as unsigned: no top-level
// `signature` string, or a blank one.
std::optional<std::string> signature_text_of(const trust::ManifestText& text) {
  // A blank signature is treated like a missing one, so it meets the same demand check instead of
  // failing as bad base64.
  if (!text.signature) return std::nullopt;
  const std::string_view trimmed = text::trim_unicode_whitespace(*text.signature);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Steps of a signed manifest before its typed read: the signed bytes, the key, the signature's
// own form, then Ed25519 over those bytes. `text` goes with this call, so the bytes are freed
// before the typed read.
std::expected<void, error::ContextError> check_signature(trust::ManifestText text, std::string_view signature_text,
                                                         std::string_view public_key_hex) {
  const auto signed_bytes =
      ORVEX_TRY_CONTEXT("Sérialisation canonique du manifest", std::move(text.signed_bytes));

  const auto key = ORVEX_TRY_CONTEXT("Clé publique hexadécimale invalide", codec::decode_hex(public_key_hex));
  // The fixed-size span below requires exactly this many bytes. For example, 62 hexadecimal digits
  // decode to 31 bytes and are refused here, before any read past the end.
  if (key.size() != trust::kEd25519PublicKeySize) return fail("Chargement de la clé publique Ed25519: Invalid public key");

  const auto signature = ORVEX_TRY_CONTEXT("Signature base64 invalide", trust::decode_signature_text(signature_text));
  // Same precondition for the signature's span: the length must be settled before the pointer is
  // handed over.
  if (signature.size() != trust::kEd25519SignatureSize) return fail("Signature Ed25519 mal formée: Invalid signature");

  if (!trust::verify_ed25519(std::span<const std::uint8_t, trust::kEd25519PublicKeySize>(key.data(), trust::kEd25519PublicKeySize),
                      std::span<const std::uint8_t, trust::kEd25519SignatureSize>(signature.data(), trust::kEd25519SignatureSize),
                      signed_bytes)) {
    return fail("Signature du manifest invalide. Synchronisation bloquée pour protéger l'installation.");
  }
  return {};
}

std::expected<records::ModpackManifest, error::ContextError> read_unsigned(std::string_view raw) {
  // Logged before the typed read, so the warning appears even when that read then fails.
  log::warn(log::kLaunchSecurityTarget, "Manifest non signé — vérification sautée (mode développement).");
  return ORVEX_TRY_CONTEXT("Désérialisation du manifest non signé", records::parse_modpack_manifest(raw));
}

}  // namespace

std::expected<records::ModpackManifest, error::ContextError> verify_signed_manifest(std::string_view raw,
                                                                                    std::string_view public_key_hex,
                                                                                    bool require) {
  // One pass over the text gives the signed bytes and the members the check reads; a manifest of
  // many files is never held as a value tree.
  auto text = trust::read_manifest_text(raw);
  if (!text) return fail("Manifest JSON invalide", text.error().to_string());

  // Holds its own copy of the trimmed text, because the scanned text it came from is moved away
  // before the signature is used.
  const std::optional<std::string> signature_text = signature_text_of(*text);
  if (!signature_text) {
    // Either demand is enough to refuse: a manifest cannot lift the caller's requirement, and the
    // caller's false does not lift the manifest's.
    if (require || text->require_signature) {
      return fail("Manifest non signé alors que la signature est requise. Synchronisation bloquée.");
    }
    return read_unsigned(raw);
  }

  // A refusal returns from here, so the success line and the typed read below are reached only
  // after the signature has verified.
  ORVEX_TRY(check_signature(std::move(*text), *signature_text, public_key_hex));
  log::info(log::kLaunchSecurityTarget, "Signature Ed25519 du manifest vérifiée.");

  return ORVEX_TRY_CONTEXT("Désérialisation du manifest après vérification", records::parse_modpack_manifest(raw));
}

std::expected<records::ModpackManifest, std::string> verify_with_trusted_keys(std::string_view raw,
                                                                              std::span<const std::string_view> keys,
                                                                              bool require) {
  std::optional<std::string> first_error;
  for (const std::string_view key : keys) {
    auto manifest = verify_signed_manifest(raw, key, require);
    if (manifest) return std::move(*manifest);
    // Only the outermost text of the first refusal is kept; its cause and the refusals of later
    // keys are dropped.
    if (!first_error) first_error = manifest.error().outermost();
  }
  if (first_error) return std::unexpected(std::move(*first_error));
  // Reached only with an empty key list. A signed manifest fails on the empty key, which cannot
  // give 32 bytes, while an unsigned one can still pass when nothing demands a signature.
  auto refused = verify_signed_manifest(raw, "", require);
  if (!refused) return std::unexpected(refused.error().outermost());
  return std::move(*refused);
}

}  // namespace orvex::manifest
