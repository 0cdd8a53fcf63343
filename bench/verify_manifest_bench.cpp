// The manifest signature check on a large signed manifest (5,000 files): the whole check
// (JSON read, canonical bytes, Ed25519, typed read), and its parts on their own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "base/codec/base64.hpp"
#include "base/codec/hex.hpp"
#include "base/json/parse.hpp"
#include "base/logging/filter.hpp"
#include "base/logging/sink.hpp"
#include "net/trust/canonical_json.hpp"
#include "net/trust/ed25519.hpp"
#include "sync/manifest/verify_signed_manifest.hpp"

namespace {

// The object is left open, without its last brace, so that make_signed_manifest can either close
// it for signing or append the signature member first. With files = 0 the files array is empty but
// the text is still well formed once closed.
std::string unsigned_manifest(int files) {
  std::string text = R"({
  "id": "ulmar-main", "slug": "ulmar", "name": "Ulmar \u00e9t\u00e9", "version": "Beta-1.20.1", "channel": "stable",
  "description": "Generated for the benchmark", "baseUrl": "https://cdn.example.test/packs/ulmar/",
  "minecraft": {"version": "1.20.1", "versionId": "1.20.1"},
  "modLoader": {"type": "forge", "version": "47.2.0", "versionId": "1.20.1-forge-47.2.0"},
  "java": {"major": 21},
  "server": {"host": "play.example.test", "port": 25565, "dynamic": false},
  "launch": {"minMemoryMb": 2048, "maxMemoryMb": 8192, "jvmArgs": ["-XX:+UseG1GC"], "gameArgs": [],
             "versionId": "1.20.1-forge-47.2.0", "mainClass": null},
  "pack": {"label": "Ulmar", "expectedModsCount": 5000, "sourceAvailable": true, "warnings": []},
  "files": [)";
  for (int i = 0; i < files; ++i) {
    if (i > 0) text += ',';
    // Doubled braces are fmt's escape for one literal brace. The 64-bit product is printed four
    // times as 16 hex digits to fill the 64 of a SHA-256; it is unsigned, so overflow wraps and
    // each run gives the same text. Entry 1 has size 10037 and null platforms, entry 10 has size
    // 10370 and the one-platform list.
    text += fmt::format(
        R"(
    {{"url": "files/mods/mod-{0:05}-forge-1.20.1.jar", "path": "mods/mod-{0:05}-forge-1.20.1.jar", )"
        R"("size": {2}, "sha256": "{1:016x}{1:016x}{1:016x}{1:016x}", "platforms": {3}}})",
        i, 0x9e3779b97f4a7c15ULL * static_cast<unsigned long long>(i + 1), 10000 + i * 37,
        i % 10 == 0 ? R"(["windows-x64"])" : "null");
  }
  text += R"(
  ],
  "generatedAt": "2024-05-01T10:00:00.000Z", "updatedAt": "2024-05-02T10:00:00.000Z",
  "signatures": [], "requireSignature": true)";
  return text;
}

struct SignedManifest {
  std::string text;
  std::string canonical;
  std::string public_key_hex;
  std::vector<std::uint8_t> key;
  std::vector<std::uint8_t> signature;
};

SignedManifest make_signed_manifest() {
  SignedManifest m;
  const std::string body = unsigned_manifest(5000);
  // The canonical bytes come from the manifest before it has a signature member. The check later
  // derives them from the signed text, so both routes must give identical bytes or the signature
  // cannot match.
  m.canonical = orvex::trust::manifest_signed_bytes(*orvex::json::parse(body + "}")).value();

  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                                EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  m.key.resize(32);
  m.signature.resize(64);
  // Both lengths go in as the buffer's capacity and come back as the bytes written; 32 and 64 are
  // Ed25519's fixed raw key and signature sizes.
  std::size_t key_len = 32;
  std::size_t sig_len = 64;
  // The null tests come first because the later calls use both pointers. No digest is named, since
  // Ed25519 hashes the message itself, and OpenSSL signs with it only in one call over the whole
  // message.
  if (!key || !ctx || EVP_PKEY_get_raw_public_key(key.get(), m.key.data(), &key_len) != 1 ||
      EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), m.signature.data(), &sig_len,
                     reinterpret_cast<const unsigned char*>(m.canonical.data()), m.canonical.size()) != 1) {
    throw std::runtime_error("signing failed");
  }
  m.public_key_hex = orvex::codec::encode_hex(m.key);
  // The comma continues the object that body left open, and the doubled brace prints the one that
  // closes it.
  m.text = fmt::format("{},\n  \"signature\": \"{}\"\n}}", body, orvex::codec::encode_base64(m.signature));
  return m;
}

const SignedManifest& signed_manifest() {
  // Built on the first call and then shared, so every benchmark and every repeated run uses the
  // same key and text. Callers fetch it before their loop, which keeps key generation and signing
  // out of the measured time.
  static const SignedManifest m = [] {
    // One INFO line per check would be written to stderr and measured with it.
    orvex::log::set_filter_for_testing(orvex::log::Filter::parse("warn"));
    return make_signed_manifest();
  }();
  return m;
}

void BM_VerifySignedManifest(benchmark::State& state) {
  const SignedManifest& m = signed_manifest();
  for (auto _ : state) {
    auto manifest = orvex::manifest::verify_signed_manifest(m.text, m.public_key_hex, true);
    if (!manifest || manifest->files.size() != 5000) state.SkipWithError("manifest refused");
    benchmark::DoNotOptimize(manifest);
  }
  // Throughput is counted over the signed JSON text, not over the canonical bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.text.size()));
}
BENCHMARK(BM_VerifySignedManifest)->Unit(benchmark::kMillisecond);

void BM_ManifestSignedBytes(benchmark::State& state) {
  const SignedManifest& m = signed_manifest();
  for (auto _ : state) {
    // Parsing belongs inside the loop because the next call consumes the value, so each iteration
    // needs a new one. The time therefore covers parsing, canonical bytes and the comparison with
    // the signed ones, but no signature check.
    auto value = orvex::json::parse(m.text);
    auto bytes = orvex::trust::manifest_signed_bytes(std::move(*value));
    if (!bytes || *bytes != m.canonical) state.SkipWithError("other bytes");
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ManifestSignedBytes)->Unit(benchmark::kMillisecond);

void BM_VerifyEd25519Only(benchmark::State& state) {
  const SignedManifest& m = signed_manifest();
  for (auto _ : state) {
    // A fixed-extent span requires the count to equal its extent; make_signed_manifest sized the
    // vectors to 32 and 64. The message is the stored canonical text, so no JSON work is timed.
    const bool ok = orvex::trust::verify_ed25519(std::span<const std::uint8_t, 32>(m.key.data(), 32),
                                                 std::span<const std::uint8_t, 64>(m.signature.data(), 64), m.canonical);
    if (!ok) state.SkipWithError("signature refused");
  }
}
BENCHMARK(BM_VerifyEd25519Only)->Unit(benchmark::kMillisecond);

}  // namespace
