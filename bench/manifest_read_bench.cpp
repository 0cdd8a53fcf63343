// Reading a large manifest (5,000 files) into ModpackManifest, against an untyped
// nlohmann::json parse of the same text as the yardstick.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include <fmt/format.h>

#include "sync/manifest/manifest.hpp"

namespace {

// Times two parses of one generated JSON manifest: a typed read into records and a plain
// nlohmann::json parse. The 5,000-file text is built once, on first use, and both benchmarks fetch
// it before their timed loops, so neither pays for generation and both read identical bytes. Each
// reports throughput from that text's length.
std::string generated_manifest(int files) {
  std::string text = R"({
  "id": "ulmar-main", "slug": "ulmar", "name": "Ulmar", "version": "Beta-1.20.1", "channel": "stable",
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
    // True for every tenth entry, 500 of 5,000; the others carry a null platforms value, so the
    // reader meets both forms.
    const bool windows_only = i % 10 == 0;
    // Doubled braces are fmt's escape for literal ones. The product wraps modulo 2^64 and is
    // printed four times as 16 hex digits, which fills the 64 digits of a SHA-256 without hashing
    // anything. For i = 4999 the size is 10000 + 184963 = 194963.
    text += fmt::format(
        R"(
    {{"path": "mods/mod-{0:05}-forge-1.20.1.jar", "sha256": "{1:016x}{1:016x}{1:016x}{1:016x}", "size": {2}, )"
        R"("url": "files/mods/mod-{0:05}-forge-1.20.1.jar", "platforms": {3}}})",
        i, 0x9e3779b97f4a7c15ULL * static_cast<unsigned long long>(i + 1), 10000 + i * 37,
        windows_only ? R"(["windows-x64"])" : "null");
  }
  text += R"(
  ],
  "generatedAt": "2024-05-01T10:00:00.000Z", "updatedAt": "2024-05-02T10:00:00.000Z",
  "signature": "c2lnbmF0dXJl", "signatures": [], "requireSignature": true
})";
  return text;
}

const std::string& manifest_text() {
  static const std::string text = generated_manifest(5000);
  return text;
}

void BM_ModpackManifestTyped(benchmark::State& state) {
  const std::string& text = manifest_text();
  for (auto _ : state) {
    auto manifest = orvex::records::parse_modpack_manifest(text);
    // This 5000 must match the count given in manifest_text, or every read counts as failed.
    if (!manifest || manifest->files.size() != 5000) state.SkipWithError("manifest did not read");
    benchmark::DoNotOptimize(manifest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ModpackManifestTyped)->Unit(benchmark::kMicrosecond);

void BM_NlohmannUntyped(benchmark::State& state) {
  const std::string& text = manifest_text();
  for (auto _ : state) {
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannUntyped)->Unit(benchmark::kMicrosecond);

}  // namespace
