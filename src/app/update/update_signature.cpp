/*
 * Checks the Ed25519 signature of an update record and decides whether its minimum version may be
 * enforced. The record is rewritten as three possible signed texts, and the signature is tried
 * against each with the configured key. The result says more than pass or fail: true means the
 * signature also covers critical and minVersion, false that it covers only version, url and
 * digest. Callers must hand that value on to the minimum version functions, which ignore an
 * unsigned minimum.
 */
#include "app/update/update_signature.hpp"

#include <fmt/format.h>

#include <initializer_list>

#include "app/update/version_rules.hpp"
#include "base/codec/base64.hpp"
#include "base/codec/hex.hpp"
#include "base/json/writer.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::update {

namespace {

using text::trim_unicode_whitespace;

// The view points into the record, so the record must outlive it. An absent digest reads as empty.
std::string_view trimmed_digest(const records::ServerUpdate& update) {
  return update.sha256 ? trim_unicode_whitespace(*update.sha256) : std::string_view();
}

// The trimmed minimum, none when absent or blank.
std::optional<std::string_view> trimmed_min_version(const records::ServerUpdate& update) {
  if (!update.minVersion) return std::nullopt;
  const std::string_view min = trim_unicode_whitespace(*update.minVersion);
  if (min.empty()) return std::nullopt;
  return min;
}

bool blank(const std::optional<std::string>& text) { return !text || trim_unicode_whitespace(*text).empty(); }

// One signed form: a compact object of the record's values under these keys, in this order.
// `critical` absent signs as false, a blank `minVersion` as null, the digest trimmed.
std::string signed_message(const records::ServerUpdate& update, std::initializer_list<std::string_view> keys) {
  // The signature covers these exact bytes, so key order, trimming and the handling of absent
  // values must match what the signer wrote; any change here makes existing signatures fail.
  std::string out;
  json::Writer w(out);
  w.begin_object();
  for (const std::string_view key : keys) {
    w.key(key);
    if (key == "critical") {
      w.boolean(update.critical.value_or(false));
    } else if (key == "minVersion") {
      if (auto min = trimmed_min_version(update)) {
        w.string(*min);
      } else {
        w.null();
      }
    } else if (key == "sha256") {
      w.string(trimmed_digest(update));
    } else if (key == "url") {
      w.string(update.url);
    } else {
      // Every key not named above lands here, so a new signed field needs its own branch or it
      // would carry the version's value.
      w.string(update.version);
    }
  }
  w.end_object();
  return out;
}

}  // namespace

// For version 1.2.0, url u, digest ab and neither optional field, the text is
// {"critical":false,"minVersion":null,"sha256":"ab","url":"u","version":"1.2.0"}.
std::string update_message_v2(const records::ServerUpdate& update) {
  return signed_message(update, {"critical", "minVersion", "sha256", "url", "version"});
}

std::string update_message_canonical(const records::ServerUpdate& update) {
  return signed_message(update, {"sha256", "url", "version"});
}

// Same three fields as the canonical form in another order, which gives different bytes and so
// needs a signature check of its own.
std::string update_message_text_form(const records::ServerUpdate& update) {
  return signed_message(update, {"version", "url", "sha256"});
}

bool verify_with_update_key(std::string_view message,
                            std::span<const std::uint8_t, trust::kEd25519SignatureSize> signature,
                            std::string_view public_key_hex) {
  // An unusable key counts as a failed check, not as an error of its own: the caller tries its
  // other forms, logs this warning each time, and ends with the invalid signature refusal.
  auto key = codec::decode_hex(public_key_hex);
  if (!key) {
    log::warn(log::kUpdaterTarget, "Clé publique update hex invalide ignorée: {}", key.error());
    return false;
  }
  if (key->size() != trust::kEd25519PublicKeySize) {
    log::warn(log::kUpdaterTarget, "Clé publique update invalide ignorée: {}", "Invalid public key");
    return false;
  }
  // The fixed-size span requires exactly that many bytes, so the size test above must come first.
  return trust::verify_ed25519(std::span<const std::uint8_t, trust::kEd25519PublicKeySize>(key->data(), key->size()),
                               signature, message);
}

std::expected<bool, std::string> verify_update_signature(const records::ServerUpdate& update,
                                                         std::string_view public_key_hex) {
  // The order matters to the user: a record with neither reports the missing signature.
  if (blank(update.signature)) {
    return std::unexpected("Mise à jour refusée : signature Ed25519 absente côté serveur.");
  }
  if (blank(update.sha256)) {
    return std::unexpected("Mise à jour refusée : SHA-256 absent — la signature ne couvrirait pas le binaire.");
  }
  const std::string v2 = update_message_v2(update);
  const std::string canonical = update_message_canonical(update);
  const std::string text_form = update_message_text_form(update);

  // The blank check above guarantees that the signature has a value here.
  auto signature = codec::decode_base64(trim_unicode_whitespace(*update.signature));
  if (!signature) return std::unexpected(fmt::format("Décodage signature update échoué: {}", signature.error()));
  if (signature->size() != trust::kEd25519SignatureSize) {
    return std::unexpected(fmt::format("Signature update invalide: {}", "Invalid signature"));
  }
  const std::span<const std::uint8_t, trust::kEd25519SignatureSize> bytes(signature->data(), signature->size());

  // The additional signatures are only counted in the log; they neither help nor hinder
  // acceptance.
  if (!update.signatures.empty()) {
    log::info(log::kUpdaterTarget, "Update porte {} signature(s) additionnelle(s) (parsing seul, non appliquées).",
              update.signatures.size());
  }
  if (verify_with_update_key(v2, bytes, public_key_hex)) {
    log::info(log::kUpdaterTarget,
              "Signature Ed25519 de l'update vérifiée avec succès (format v2, control-plane signé).");
    return true;
  }
  // From here on a match proves nothing about critical or minVersion, hence the false.
  if (verify_with_update_key(canonical, bytes, public_key_hex)) {
    log::info(log::kUpdaterTarget,
              "Signature Ed25519 de l'update vérifiée avec succès (format canonique 3-champs, control-plane NON "
              "signé).");
    return false;
  }
  if (verify_with_update_key(text_form, bytes, public_key_hex)) {
    log::info(log::kUpdaterTarget,
              "Signature Ed25519 de l'update vérifiée avec succès (format legacy v0.7.8, control-plane NON signé).");
    return false;
  }
  return std::unexpected("Signature Ed25519 de l'update invalide. Mise à jour bloquée.");
}

// Returns a copy, so the result does not depend on the record's lifetime. None means either no
// minimum or one the signature does not cover.
std::optional<std::string> signed_min_version(const records::ServerUpdate& update, bool control_plane_signed) {
  if (!control_plane_signed) return std::nullopt;
  auto min = trimmed_min_version(update);
  if (!min) return std::nullopt;
  return std::string(*min);
}

std::expected<void, std::string> enforce_min_version(const records::ServerUpdate& update, std::string_view own_version,
                                                     bool control_plane_signed) {
  auto min = trimmed_min_version(update);
  if (!min) return {};
  // An unsigned minimum is logged and skipped instead of refusing the update, since its value is
  // not vouched for by the signature.
  if (!control_plane_signed) {
    log::warn(log::kUpdaterTarget, "minVersion={} présent mais NON couvert par la signature → ignoré (non appliqué).",
              *min);
    return {};
  }
  // Only an older launcher is refused: with a minimum of 1.3.0, version 1.2.0 fails and 1.3.0
  // itself passes.
  if (compare_versions(own_version, *min) == VersionOrder::Less) {
    return std::unexpected(fmt::format(
        "Votre launcher ({}) est trop ancien pour cette mise à jour sécurisée. Installez manuellement la version {} "
        "ou plus récente.",
        own_version, *min));
  }
  return {};
}

}  // namespace orvex::update
