// Signed manifest texts for tests: an Ed25519 key (the build's trusted test key from
// tests/fixtures, or a fresh one) and the signature over a text's canonical bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/codec/base64.hpp"
#include "base/json/parse.hpp"
#include "net/trust/canonical_json.hpp"
#include "support/signing_key.hpp"

namespace orvex::test {

class ManifestSigner {
 public:
  // The key whose public half the test presets build in as the trusted manifest key.
  static ManifestSigner fixture() {
    const auto pem = std::filesystem::path(ORVEX_TEST_FIXTURES_DIR) /
                     "test_manifest_signing_key.pem";
    return ManifestSigner(SigningKey::from_pem(pem.string()));
  }

  static ManifestSigner fresh() { return ManifestSigner(SigningKey()); }

  std::string public_key_hex() const { return key_->public_key_hex(); }
  std::vector<std::uint8_t> sign_bytes(std::string_view message) const { return key_->sign(message); }

  // Base64 signature over the canonical bytes of `manifest_text`.
  std::string signature_of(std::string_view manifest_text) const {
    auto value = json::parse(manifest_text);
    if (!value) throw std::runtime_error("test manifest is no JSON: " + value.error().to_string());
    auto bytes = trust::manifest_signed_bytes(std::move(*value));
    if (!bytes) throw std::runtime_error(bytes.error());
    return codec::encode_base64(sign_bytes(*bytes));
  }

  // `manifest_text` (an object without `signature`) with its signature put in as the first member.
  std::string sign(std::string_view manifest_text) const {
    const auto brace = manifest_text.find('{');
    return fmt::format("{}{{\"signature\": \"{}\",{}", manifest_text.substr(0, brace), signature_of(manifest_text),
                       manifest_text.substr(brace + 1));
  }

 private:
  explicit ManifestSigner(SigningKey key) : key_(std::make_shared<SigningKey>(std::move(key))) {}
  std::shared_ptr<SigningKey> key_;
};

// A complete manifest object without `signature`. `files` is the JSON array of its files.
inline std::string manifest_text(std::string_view version = "1.4.0", std::string_view files = "[]",
                                 std::string_view slug = "ulmar") {
  return fmt::format(R"({{
  "id": "pack-1",
  "slug": "{}",
  "name": "Ulmar",
  "version": "{}",
  "channel": "stable",
  "baseUrl": "https://cdn.orvex.test/packs/ulmar",
  "minecraft": {{"versionId": "1.20.1", "version": "1.20.1"}},
  "modLoader": {{"version": "47.4.20", "type": "forge", "versionId": "1.20.1-forge-47.4.20"}},
  "java": {{"major": 21}},
  "server": {{"port": 25565, "host": "play.orvex.test", "dynamic": false}},
  "launch": {{"versionId": "1.20.1-forge-47.4.20", "minMemoryMb": 2048, "maxMemoryMb": 4096}},
  "pack": {{"sourceAvailable": false, "label": "Ulmar", "expectedModsCount": 0}},
  "files": {},
  "generatedAt": "2025-01-01T00:00:00Z",
  "updatedAt": "2025-01-02T00:00:00Z",
  "requireSignature": true
}})",
                     slug, version, files);
}

}  // namespace orvex::test
