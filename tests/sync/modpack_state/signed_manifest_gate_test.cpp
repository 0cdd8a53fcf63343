#include "sync/modpack_state/signed_manifest_gate.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/codec/base64.hpp"
#include "support/manifest_signer.hpp"
#include "support/log_capture.hpp"

namespace orvex::modpack_state {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr std::string_view missing_text =
    "Manifest signé manquant: cette opération exige le manifest brut signé (Ed25519). Resynchronisez le modpack "
    "pour récupérer un manifest signé.";
constexpr std::string_view unsigned_text = "Manifest non signé. Synchronisation bloquée — installation protégée.";
constexpr std::string_view refused_text =
    "Signature du manifest invalide. Synchronisation bloquee pour proteger l'installation.";
constexpr std::string_view refused_line =
    "ERROR orvex_ulmar_launcher_lib::commands: Signature du manifest invalide — synchronisation bloquee.";
constexpr std::string_view accepted_line = "INFO orvex_ulmar_launcher_lib::commands: Signature Ed25519 verifiee avec succes.";

std::string edited(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// `text` with the value of its `signature` member replaced by the JSON string body `body`.
std::string with_signature(std::string_view unsigned_text_, std::string_view body) {
  return fmt::format("{{\"signature\": \"{}\",{}", body, unsigned_text_.substr(unsigned_text_.find('{') + 1));
}

// Inserts `piece` right after the opening brace.
std::string first_member(std::string_view text, std::string_view piece) {
  return fmt::format("{{{}{}", piece, text.substr(text.find('{') + 1));
}

class SignedManifestGate : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    signer_ = new test::ManifestSigner(test::ManifestSigner::fresh());
    other_ = new test::ManifestSigner(test::ManifestSigner::fresh());
  }
  static void TearDownTestSuite() {
    delete signer_;
    delete other_;
  }
  static test::ManifestSigner* signer_;
  static test::ManifestSigner* other_;
};
test::ManifestSigner* SignedManifestGate::signer_ = nullptr;
test::ManifestSigner* SignedManifestGate::other_ = nullptr;

TEST_F(SignedManifestGate, RefusesEveryFaultAndAcceptsOnlyTheSignedBytes) {
  const std::string body = test::manifest_text();
  const std::string signature = signer_->signature_of(body);
  const std::string good_key = signer_->public_key_hex();
  const std::string signed_text = with_signature(body, signature);
  const std::string not_required = edited(body, "\"requireSignature\": true", "\"requireSignature\": false");

  // The canonical bytes are the same text with sorted keys and no white space.
  auto canonical = trust::manifest_signed_bytes(*json::parse(body));
  ASSERT_TRUE(canonical);
  const std::string reordered = fmt::format("{{\"signature\":\"{}\",{}", signature, canonical->substr(1));

  std::string wrapped;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    if (i > 0 && i % 16 == 0) wrapped += "\\n  \\t";
    wrapped += signature[i];
  }

  const codec::Bytes sig_bytes = signer_->sign_bytes(*canonical);
  codec::Bytes short_sig(sig_bytes.begin(), sig_bytes.end() - 1);
  codec::Bytes long_sig = sig_bytes;
  long_sig.push_back(0);
  std::string url_safe = codec::encode_base64url(sig_bytes, true);
  // The signing key is new at every run, and a signature without "+" or "/" reads the same in both
  // alphabets (one run in fifteen): one symbol only the URL-safe alphabet has is then put in.
  if (url_safe.find_first_of("-_") == std::string::npos) url_safe[0] = '-';

  struct Case {
    std::string name;
    std::optional<std::string> raw;
    std::vector<std::string> keys;
    std::string error;  // empty: accepted; ends with "…": a prefix
    std::vector<std::string> lines;
  };
  const std::vector<std::string> trusted = {good_key};
  const std::vector<Case> cases = {
      {"absent", std::nullopt, trusted, std::string(missing_text), {}},
      {"empty", "", trusted, std::string(missing_text), {}},
      {"blank", " \n\t\r\n  ", trusted, std::string(missing_text), {}},
      {"not JSON", "{\"id\": ", trusted, "Manifest signé illisible: …", {}},
      {"not a manifest", R"({"id": "pack-1"})", trusted, "Manifest signé illisible: missing field `slug`…", {}},
      // A first `files` the signature does not cover, before the genuine one.
      {"repeated member", first_member(signed_text, R"("files": [{"path": "mods/evil.jar", "url": "x", "size": 1, "sha256": "00"}],)"),
       trusted, "Manifest signé illisible: duplicate field `files` at line…", {}},
      {"unsigned, required", body, trusted, std::string(unsigned_text),
       {"ERROR orvex_ulmar_launcher_lib::commands: Manifest non signé refusé (strict=true, require_signature=true)."}},
      {"unsigned, not required", not_required, trusted, std::string(unsigned_text),
       {"ERROR orvex_ulmar_launcher_lib::commands: Manifest non signé refusé (strict=true, require_signature=false)."}},
      {"empty signature", with_signature(not_required, ""), trusted, std::string(unsigned_text), {}},
      {"null signature", first_member(not_required, "\"signature\": null,"), trusted, std::string(unsigned_text), {}},
      {"only extra signatures", first_member(body, R"("signatures": [{"keyId": "k1", "sig": "AAAA"}],)"), trusted,
       std::string(unsigned_text), {}},
      {"blank signature decodes to nothing", with_signature(body, "  \\n "), trusted,
       "Signature invalide: Invalid signature", {}},
      {"URL-safe alphabet", with_signature(body, url_safe), trusted, "Décodage base64 échoué: Invalid symbol …", {}},
      {"padding left out", with_signature(body, signature.substr(0, signature.size() - 2)), trusted,
       "Décodage base64 échoué: Invalid padding.", {}},
      {"63 bytes", with_signature(body, codec::encode_base64(short_sig)), trusted,
       "Signature invalide: Invalid signature", {}},
      {"65 bytes", with_signature(body, codec::encode_base64(long_sig)), trusted,
       "Signature invalide: Invalid signature", {}},
      {"another key's signature", with_signature(body, other_->signature_of(body)), trusted, std::string(refused_text),
       {std::string(refused_line)}},
      {"one byte changed", edited(signed_text, "\"Ulmar\"", "\"Ulmbr\""), trusted, std::string(refused_text),
       {std::string(refused_line)}},
      {"requireSignature removed", edited(signed_text, ",\n  \"requireSignature\": true", ""), trusted,
       std::string(refused_text), {}},
      {"nested signature member added", edited(signed_text, "\"major\": 21", "\"major\": 21, \"signature\": \"x\""),
       trusted, std::string(refused_text), {}},
      {"no trusted key", signed_text, {}, std::string(refused_text), {std::string(refused_line)}},
      {"signed", signed_text, trusted, "", {std::string(accepted_line)}},
      {"reordered, white space removed", reordered, trusted, "", {}},
      {"signature wrapped over lines", with_signature(body, wrapped), trusted, "", {}},
      {"signature padded with spaces", with_signature(body, "  " + signature + " \\t"), trusted, "", {}},
      {"bad hex key skipped", signed_text, {"zz" + good_key.substr(2), good_key}, "",
       {"WARN orvex_ulmar_launcher_lib::commands: Cle publique manifest hex invalide ignoree: Invalid character 'z' at "
        "position 0",
        std::string(accepted_line)}},
      {"short key skipped", signed_text, {good_key.substr(2), good_key}, "",
       {"WARN orvex_ulmar_launcher_lib::commands: Cle publique manifest invalide ignoree: Invalid public key"}},
      {"other key first", signed_text, {other_->public_key_hex(), good_key}, "", {std::string(accepted_line)}},
      {"extra signatures logged", first_member(signed_text, R"("signatures": [{"keyId": "k1", "sig": "a"}, {"keyId": "k\"2", "sig": "b"}],)"),
       trusted, "",
       {R"(INFO orvex_ulmar_launcher_lib::commands: Manifest porte 2 signature(s) additionnelle(s) (parsing seul, non appliquées): ["k1", "k\"2"])"}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture capture("info");
    std::vector<std::string_view> keys(c.keys.begin(), c.keys.end());
    auto result = require_signed_manifest(c.raw, keys);
    if (c.error.empty()) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(result->raw, *c.raw);
      EXPECT_EQ(result->manifest.version, "1.4.0");
      EXPECT_THAT(capture.lines(), Not(Contains(HasSubstr("ERROR"))));
    } else {
      ASSERT_FALSE(result);
      if (c.error.ends_with("…")) {
        EXPECT_THAT(result.error(), StartsWith(c.error.substr(0, c.error.size() - std::string_view("…").size())));
      } else {
        EXPECT_EQ(result.error(), c.error);
      }
      EXPECT_THAT(capture.lines(), Not(Contains(HasSubstr("verifiee avec succes"))));
    }
    for (const std::string& line : c.lines) EXPECT_THAT(capture.lines(), Contains(line));
  }
}

TEST_F(SignedManifestGate, TheManifestUsedIsTheRawTextsNotThePagesObject) {
  const std::string signed_text = signer_->sign(test::manifest_text("2.1.0", R"([{"path": "mods/a.jar", "url": "https://cdn.orvex.test/a.jar", "size": 3, "sha256": "ab"}])"));
  const std::string key = signer_->public_key_hex();
  const std::vector<std::string_view> keys = {key};
  auto result = require_signed_manifest(signed_text, keys);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->manifest.version, "2.1.0");
  ASSERT_EQ(result->manifest.files.size(), 1u);
  EXPECT_EQ(result->manifest.files[0].path, "mods/a.jar");
  EXPECT_EQ(result->raw, signed_text);
}

// The build's own list holds the fixture key of the test presets.
TEST(SignedManifestGateBuildKeys, AcceptsTheFixtureKeysSignature) {
  const auto fixture = test::ManifestSigner::fixture();
  EXPECT_TRUE(require_signed_manifest(fixture.sign(test::manifest_text())));
  EXPECT_EQ(require_signed_manifest(test::ManifestSigner::fresh().sign(test::manifest_text())).error(), refused_text);
}

}  // namespace
}  // namespace orvex::modpack_state
