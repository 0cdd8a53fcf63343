/*
 * Takes a manifest from raw text to typed record and checks each step on the way: parsing the
 * JSON, telling signed from unsigned, checking the Ed25519 signature over a canonical form, and
 * reading the record. One signature, made for the whole suite, is spliced into a template, and the
 * tests then edit the text around it or swap the signature, the key or the `require` flag. Error
 * and log texts are compared literally, so a change of wording in the verifier has to be made here
 * as well.
 */
#include "sync/manifest/verify_signed_manifest.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/codec/base64.hpp"
#include "base/json/parse.hpp"
#include "support/log_capture.hpp"
#include "support/manifest_signer.hpp"
#include "base/logging/targets.hpp"

namespace orvex::manifest {
namespace {

using testing::ElementsAre;

// These four texts are compared whole, accents and punctuation included, with captured log lines
// and with the outermost error text.
constexpr std::string_view verified_line = "Signature Ed25519 du manifest vérifiée.";
constexpr std::string_view unsigned_line = "Manifest non signé — vérification sautée (mode développement).";
constexpr std::string_view refused_signature = "Signature du manifest invalide. Synchronisation bloquée pour protéger l'installation.";
constexpr std::string_view unsigned_required = "Manifest non signé alors que la signature est requise. Synchronisation bloquée.";

// Members out of order, nested objects, "\u00e9" next to "é", numbers in several forms, a nested
// `signature` member. {signature} is where the signature member's value goes.
constexpr std::string_view manifest_template = R"({
  "version": "2.0.0",
  "slug": "ulmar",
  "id": "pack-1",
  "name": "Caf\u00e9 é",
  "channel": "stable",
  "baseUrl": "https:\/\/cdn.orvex.test/packs/ulmar",
  "minecraft": {"versionId": "1.20.1", "version": "1.20.1"},
  "modLoader": {"version": "47.2.0", "type": "forge", "versionId": "1.20.1-forge-47.2.0"},
  "java": {"major": 17},
  "server": {"port": 25565, "host": "play.orvex.test", "dynamic": false},
  "launch": {"versionId": "1.20.1-forge-47.2.0", "minMemoryMb": 2048, "maxMemoryMb": 4096},
  "pack": {"sourceAvailable": false, "label": "Ulmar", "expectedModsCount": 1},
  "files": [{"url": "mods/a.jar", "size": 10, "sha256": "ab", "path": "mods/a.jar"}],
  "generatedAt": "2025-01-01T00:00:00Z",
  "updatedAt": "2025-01-02T00:00:00Z",
  "extra": {"z": 1e2, "signature": "nested stays", "m": -0, "ctl": "\u0001\t\"\\", "a": [1.0, 1, 0.00001, 1e16]},
  "requireSignature": true,
  "signatures": [{"keyId": "k1", "sig": "not checked"}],
  "signature": {signature}
})";

// The bytes the signature covers, written out by hand.
constexpr std::string_view expected_canonical =
    R"({"baseUrl":"https://cdn.orvex.test/packs/ulmar","channel":"stable",)"
    R"("extra":{"a":[1.0,1,0.00001,1e+16],"ctl":"\u0001\t\"\\","m":-0.0,"signature":"nested stays","z":100.0},)"
    R"("files":[{"path":"mods/a.jar","sha256":"ab","size":10,"url":"mods/a.jar"}],)"
    R"("generatedAt":"2025-01-01T00:00:00Z","id":"pack-1","java":{"major":17},)"
    R"("launch":{"maxMemoryMb":4096,"minMemoryMb":2048,"versionId":"1.20.1-forge-47.2.0"},)"
    R"("minecraft":{"version":"1.20.1","versionId":"1.20.1"},)"
    R"("modLoader":{"type":"forge","version":"47.2.0","versionId":"1.20.1-forge-47.2.0"},)"
    "\"name\":\"Caf\xc3\xa9 \xc3\xa9\","
    R"("pack":{"expectedModsCount":1,"label":"Ulmar","sourceAvailable":false},"requireSignature":true,)"
    R"("server":{"dynamic":false,"host":"play.orvex.test","port":25565},"slug":"ulmar",)"
    R"("updatedAt":"2025-01-02T00:00:00Z","version":"2.0.0"})";

// Changes the first match only. When `from` is absent the failure is recorded and the text comes
// back unchanged, so a template edit that breaks a pattern shows up here and not as a puzzling
// verdict later on.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  const auto at = out.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

// The JSON string holding `text`.
std::string json_string(std::string_view text) { return fmt::format("\"{}\"", text); }

// The key and the signature are static because the tests only read them, so one pair serves the
// whole suite. `quiet_` is an ordinary member and is therefore rebuilt for each test.
class VerifySignedManifest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Each call of `fresh()` has to give a different key: AnyChangeBreaksTheSignature makes a
    // second one and expects it to refuse this suite's signature.
    key_ = new test::ManifestSigner(test::ManifestSigner::fresh());
    // Signing the hand-written bytes keeps the expected form independent of the code under test.
    // If its canonical form drifted by one byte, the signed manifests that should pass would all
    // be refused.
    signature_ = codec::encode_base64(key_->sign_bytes(expected_canonical));
  }
  static void TearDownTestSuite() {
    // The suite owns the key through a plain pointer. Clearing it leaves nothing dangling if the
    // suite is set up again, as in a repeated run.
    delete key_;
    key_ = nullptr;
  }

  // Takes a complete JSON value and not bare text, which lets callers put `null` or `42` in the
  // signature's place. Strings need their own quotes, added by `json_string`.
  static std::string manifest_with(std::string_view signature_json) {
    return replaced(manifest_template, "{signature}", signature_json);
  }
  static std::string signed_manifest() { return manifest_with(json_string(signature_)); }
  static std::string key_hex() { return key_->public_key_hex(); }

  // Compares the outermost message exactly but only the presence of a cause, whose text is printed
  // on a mismatch. The ASSERT leaves this helper and not the calling test, so a loop goes on with
  // its next case.
  static void expect_error(const std::expected<records::ModpackManifest, error::ContextError>& got, std::string_view message,
                           bool with_cause) {
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().outermost(), message);
    EXPECT_EQ(got.error().cause().has_value(), with_cause) << got.error().cause().value_or("");
  }

  // Held for the length of each test. Tests that look at log lines open a second capture of their
  // own inside it.
  test::LogCapture quiet_;
  static inline test::ManifestSigner* key_ = nullptr;
  static inline std::string signature_;
};

// Keys are sorted at every depth, and `signature` and `signatures` are dropped at the top level
// only, so the one inside `extra` stays. Numbers keep their kind: `1e2` becomes `100.0`, `-0`
// becomes `-0.0` and `1e16` becomes `1e+16`, while the integer `1` stays `1`.
TEST_F(VerifySignedManifest, SignedBytesAreTheCanonicalForm) {
  test::LogCapture capture;
  const auto got = verify_signed_manifest(signed_manifest(), key_hex(), true);
  ASSERT_TRUE(got.has_value()) << got.error().full_text();
  EXPECT_EQ(got->name, "Caf\xc3\xa9 \xc3\xa9");
  // The signature is left out of the signed bytes but still reaches the typed record, and so does
  // the `signatures` list below.
  EXPECT_EQ(got->signature, signature_);
  EXPECT_TRUE(got->requireSignature);
  ASSERT_EQ(got->signatures.size(), 1u);
  // ElementsAre wants exactly this one line, so an extra warning on the success path would fail
  // the test too.
  EXPECT_THAT(capture.lines(), ElementsAre(fmt::format("INFO {}: {}", log::kLaunchSecurityTarget, verified_line)));
}

TEST_F(VerifySignedManifest, LayoutAndEscapesDoNotMatter) {
  const std::string base = signed_manifest();
  // The last entry is taken out with `back()` after the loop because it ends in an error. New
  // variants that should verify go before it.
  const std::vector<std::string> variants = {
      // Members reordered, white space gone.
      replaced(replaced(base, "\"id\": \"pack-1\",\n", ""), "\"slug\": \"ulmar\",",
               "\"slug\":\"ulmar\",\"id\":\"pack-1\","),
      // é written as is, \u00e9 as an escape, the solidus unescaped.
      replaced(replaced(base, R"(Caf\u00e9 é)", "Café \\u00e9"), R"(https:\/\/)", "https://"),
      // Numbers in other spellings of the same double.
      replaced(replaced(base, "\"z\": 1e2", "\"z\": 100.000"), "1e16", "10000000000000000.0"),
      // The repeated key counts once, with its last value.
      replaced(base, "\"slug\": \"ulmar\",", "\"slug\": \"other\", \"slug\": \"ulmar\","),
  };
  // Stops one short of the end. The list must not be empty, as `size() - 1` would then wrap round
  // to a huge number.
  for (std::size_t i = 0; i < variants.size() - 1; ++i) {
    SCOPED_TRACE(i);
    const auto got = verify_signed_manifest(variants[i], key_hex(), true);
    EXPECT_TRUE(got.has_value()) << got.error().outermost();
  }
  // The signature holds for the repetition; the typed read then refuses it.
  expect_error(verify_signed_manifest(variants.back(), key_hex(), true),
               "Désérialisation du manifest après vérification", true);
}

TEST_F(VerifySignedManifest, AnyChangeBreaksTheSignature) {
  const std::string base = signed_manifest();
  // Shows that the untouched text verifies, so each refusal below is due to its one edit.
  ASSERT_TRUE(verify_signed_manifest(base, key_hex(), false).has_value());
  // The number rows change kind and not value: `1e2` is written `100.0` but `100` is written
  // `100`, and `-0` gives `-0.0` but `0` gives `0`. Removing or turning off `requireSignature`
  // does not help either, since that member is itself signed. The nested `signatures` row changes
  // the bytes because only the top-level one is left out.
  const std::vector<std::string> changed = {
      replaced(base, "\"2.0.0\"", "\"2.0.1\""),
      replaced(base, "\"requireSignature\": true,", ""),
      replaced(base, "\"requireSignature\": true,", "\"requireSignature\": false,"),
      replaced(base, "\"id\": \"pack-1\",", "\"id\": \"pack-1\", \"more\": 1,"),
      replaced(base, "\"nested stays\"", "\"nested stays\", \"signatures\": []"),
      replaced(base, "\"nested stays\"", "\"nested changed\""),
      replaced(base, "\"z\": 1e2", "\"z\": 100"),
      replaced(base, "\"m\": -0", "\"m\": 0"),
      replaced(base, "1.0, 1,", "1, 1,"),
  };
  for (const auto& text : changed) {
    SCOPED_TRACE(text);
    // Neither the caller nor the manifest need ask: a signed manifest is always checked.
    expect_error(verify_signed_manifest(text, key_hex(), false), refused_signature, false);
  }
  // An unchanged text under another key gives the same message as a changed text, so the error
  // does not tell the two apart.
  expect_error(verify_signed_manifest(base, test::ManifestSigner::fresh().public_key_hex(), false), refused_signature, false);
}

TEST_F(VerifySignedManifest, SignatureText) {
  // Puts `sep` after every 16 characters, the last piece included. A 64-byte signature is 88
  // characters of base64, so this makes five pieces of 16 and one of 8, with six separators.
  auto wrapped = [](std::string_view sig, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < sig.size(); i += 16) out += fmt::format("{}{}", sig.substr(i, 16), sep);
    return out;
  };
  const std::string sig = signature_;
  const auto bytes = *codec::decode_base64(sig);
  // Cuts the signature or pads it with 0x41 bytes, then encodes it again. The base64 stays valid,
  // so only the length check can refuse it.
  auto resized = [&](std::size_t n) {
    auto b = bytes;
    b.resize(n, 0x41);
    return codec::encode_base64(b);
  };
  // A character of the URL-safe alphabet in place of the first one.
  std::string url_safe = sig;
  // The standard alphabet has no `_`, so this fails whatever the first character was.
  url_safe[0] = '_';

  struct Case {
    std::string signature_json;
    std::optional<std::string_view> error;  // none: verifies
    bool with_cause = false;
  };
  // White space is ignored around and within the text, but the padding is required: cutting at the
  // first `=` leaves 86 characters and fails. Bad base64 carries a cause, while a wrong length of
  // 63 or 65 bytes has its reason in the message itself and no cause.
  const std::vector<Case> cases = {
      {json_string(wrapped(sig, "\\n")), std::nullopt},
      {json_string(fmt::format("  \\r\\n{}\\t ", wrapped(sig, " "))), std::nullopt},
      // No-break space, line separator and ideographic space count as white space too.
      {json_string(fmt::format("{}\u00a0{}\u2028{}\u3000", sig.substr(0, 10), sig.substr(10, 30), sig.substr(40))),
       std::nullopt},
      {json_string(sig.substr(0, sig.find('='))), "Signature base64 invalide", true},
      {json_string(url_safe), "Signature base64 invalide", true},
      {json_string(resized(63)), "Signature Ed25519 mal formée: Invalid signature"},
      {json_string(resized(65)), "Signature Ed25519 mal formée: Invalid signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signature_json);
    const auto got = verify_signed_manifest(manifest_with(c.signature_json), key_hex(), true);
    if (!c.error) {
      ASSERT_TRUE(got.has_value()) << got.error().full_text();
      // The record keeps the text as it stood, untrimmed.
      EXPECT_EQ(got->signature, *json::parse(c.signature_json)->if_string());
      continue;
    }
    expect_error(got, *c.error, c.with_cause);
  }
}

TEST_F(VerifySignedManifest, PublicKeyText) {
  const std::string key = key_hex();
  std::string upper = key;
  // The cast matters because `toupper` is defined only for values that fit an unsigned char, and
  // plain `char` may be negative.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string key;
    std::optional<std::string_view> error;
    std::optional<std::string_view> cause;
  };
  // A key is 32 bytes, so 64 hex digits in either letter case. Text that is not hex fails in
  // decoding and has a cause. Text that decodes to another length, 31, 33 or 0 bytes here, gets
  // past decoding and fails when the key is loaded, without a cause.
  const std::vector<Case> cases = {
      {upper, std::nullopt, std::nullopt},
      {key.substr(0, 63), "Clé publique hexadécimale invalide", "Odd number of digits"},
      {"zz" + key.substr(2), "Clé publique hexadécimale invalide", "Invalid character 'z' at position 0"},
      {key.substr(0, 62), "Chargement de la clé publique Ed25519: Invalid public key", std::nullopt},
      {key + "00", "Chargement de la clé publique Ed25519: Invalid public key", std::nullopt},
      {"", "Chargement de la clé publique Ed25519: Invalid public key", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Passing false does not skip the key, because the manifest is signed and so gets checked
    // anyway.
    const auto got = verify_signed_manifest(signed_manifest(), c.key, false);
    if (!c.error) {
      EXPECT_TRUE(got.has_value());
      continue;
    }
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().outermost(), *c.error);
    // Both sides are optional, so an empty expectation also demands that there is no cause.
    EXPECT_EQ(got.error().cause(), c.cause);
  }
}

TEST_F(VerifySignedManifest, UnsignedManifests) {
  // The comma before the member goes with it, otherwise the object would end in a stray comma and
  // fail as JSON.
  const std::string unsigned_manifest = replaced(signed_manifest(), ",\n  \"signature\": " + json_string(signature_), "");
  const std::string not_demanded = replaced(unsigned_manifest, "\"requireSignature\": true", "\"requireSignature\": false");
  struct Case {
    std::string raw;
    bool require;
    std::optional<std::string_view> error;  // none: accepted with the warning
    bool with_cause = false;
  };
  // A demand from either the caller or the manifest is enough to refuse. A signature that is null,
  // blank (U+3000 included) or not a string counts as none. A `requireSignature` that is the
  // string "true" is no demand, so that row gets as far as the typed read and fails there. Broken
  // JSON is reported before any of this, even when a signature is required.
  const std::vector<Case> cases = {
      {not_demanded, false, std::nullopt},
      {replaced(not_demanded, "\"requireSignature\": false,", ""), false, std::nullopt},
      {not_demanded, true, unsigned_required},
      {unsigned_manifest, false, unsigned_required},
      {manifest_with("\" \\n\\t\\u3000 \""), true, unsigned_required},
      {replaced(manifest_with("\"  \""), "\"requireSignature\": true", "\"requireSignature\": false"), false, std::nullopt},
      {replaced(manifest_with("null"), "\"requireSignature\": true", "\"requireSignature\": false"), false, std::nullopt},
      {manifest_with("null"), false, unsigned_required},
      {replaced(manifest_with("42"), "\"requireSignature\": true", "\"requireSignature\": false"), false,
       "Désérialisation du manifest non signé", true},
      {replaced(unsigned_manifest, "\"requireSignature\": true", "\"requireSignature\": \"true\""), false,
       "Désérialisation du manifest non signé", true},
      {"[1, 2]", false, "Désérialisation du manifest non signé", true},
      {"[1, 2]", true, unsigned_required},
      {"{}", false, "Désérialisation du manifest non signé", true},
      {"{}", true, unsigned_required},
      {"{\"requireSignature\": true}", false, unsigned_required},
      {"{", false, "Manifest JSON invalide", true},
      {"{} x", false, "Manifest JSON invalide", true},
      {"", true, "Manifest JSON invalide", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "require " << c.require << " raw " << c.raw);
    // A new capture for each case keeps the warning of one row from counting for the next.
    test::LogCapture capture;
    // The key is not even looked at for an unsigned manifest.
    const auto got = verify_signed_manifest(c.raw, "not a key", c.require);
    // True only when the warning is the single line logged, so any further line makes it false.
    const bool warned = capture.lines() == std::vector<std::string>{fmt::format("WARN {}: {}", log::kLaunchSecurityTarget, unsigned_line)};
    if (!c.error) {
      ASSERT_TRUE(got.has_value()) << got.error().full_text();
      EXPECT_TRUE(warned);
      continue;
    }
    expect_error(got, *c.error, c.with_cause);
    // The warning comes before the typed read, so only that read's failure follows it.
    EXPECT_EQ(warned, *c.error == "Désérialisation du manifest non signé");
  }
}

}  // namespace
}  // namespace orvex::manifest
