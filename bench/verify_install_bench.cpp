// Whole-install verification, page cache warm.
//
// A tree of 2,000 files from a fixed seed (one in a hundred of 5 to 40 MiB, the others of 10 to
// 300 KiB, about 740 MiB in all) is verified without the fast path, against
// `find … -print0 | xargs -0 -P<cores> -n 16 openssl dgst -sha256` over the same tree in the same
// run. Then the fast path over 5,000 unchanged files that the install record vouches for.
// Both trees are made under $TMPDIR (else /tmp) and removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/hashing/file_sha256.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "sync_bench_tree.hpp"
#include "sync/manifest/manifest.hpp"
#include "sync/verify/hash_files_parallel.hpp"
#include "sync/verify/local_install_record.hpp"
#include "sync/verify/verify_installation.hpp"

namespace {

namespace fs = std::filesystem;
using orvex::records::ManifestFile;
using orvex::records::ModpackManifest;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;

fs::path make_temp_dir(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / fmt::format("{}-XXXXXX", name)).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

struct Tree {
  fs::path root;
  ModpackManifest manifest;
  std::uint64_t bytes = 0;

  // Every file is hashed once here, which also leaves the tree in the page cache.
  void list(const std::string& rel, std::uint64_t size) {
    ManifestFile file;
    file.path = rel;
    file.size = size;
    file.sha256 = orvex::hashing::file_sha256_hex(root / rel).value();
    file.url = "files/" + rel;
    manifest.files.push_back(std::move(file));
    bytes += size;
  }
};

struct Trees {
  fs::path dir = make_temp_dir("orvex-verify-bench");
  Tree mixed;      // 2,000 files, mixed sizes
  Tree recorded;   // 5,000 small files with an install record

  Trees() {
    manifest_header(mixed.manifest);
    manifest_header(recorded.manifest);
    std::mt19937_64 rng(orvex::bench::kTreeSeed);
    mixed.root = dir / "mixed";
    orvex::bench::write_mixed_tree(mixed.root, rng, [&](const std::string& rel, std::uint64_t size) { mixed.list(rel, size); });

    recorded.root = dir / "recorded";
    std::uniform_int_distribution<std::uint64_t> tiny(1 * kKiB, 8 * kKiB);
    for (int i = 0; i < 5000; ++i) {
      const std::uint64_t size = tiny(rng);
      const std::string rel = fmt::format("mods/d{:02}/mod-{:04}.jar", i % 50, i);
      orvex::bench::write_random_file(recorded.root / rel, size, rng);
      recorded.list(rel, size);
    }
    auto written = orvex::verify::write_local_install_manifest(
        orvex::verify::local_install_record_path(recorded.root), recorded.manifest, recorded.root,
        recorded.manifest.files);
    if (!written) throw std::runtime_error(written.error());
  }
  ~Trees() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  static void manifest_header(ModpackManifest& m) {
    m.id = "ulmar-main";
    m.version = "1.4.0";
    m.baseUrl = "https://cdn.orvex.test/packs/";
  }
};

Trees& trees() {
  static Trees t;
  return t;
}

std::size_t cores() { return orvex::runtime::available_processors().value_or(1); }

void BM_VerifyInstallation_NoFastPath(benchmark::State& state) {
  const Tree& tree = trees().mixed;
  for (auto _ : state) {
    auto result = orvex::verify::verify_installation(tree.manifest, tree.root, "linux-x64", false);
    if (!result) {
      state.SkipWithError(result.error().c_str());
      break;
    }
    if (!result->valid) state.SkipWithError("the generated tree does not verify");
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree.bytes));
  state.counters["files"] = static_cast<double>(tree.manifest.files.size());
  state.counters["MiB"] = static_cast<double>(tree.bytes) / kMiB;
  state.counters["cores"] = static_cast<double>(cores());
}

void BM_FindXargsOpensslDgst(benchmark::State& state) {
  const Tree& tree = trees().mixed;
  const std::string command = fmt::format(
      "find '{}' -type f -print0 | xargs -0 -P{} -n 16 openssl dgst -sha256 > /dev/null", tree.root.string(), cores());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("find | xargs openssl dgst failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree.bytes));
  state.counters["cores"] = static_cast<double>(cores());
}

void BM_VerifyInstallation_FastPath5000Unchanged(benchmark::State& state) {
  const Tree& tree = trees().recorded;
  for (auto _ : state) {
    auto result = orvex::verify::verify_installation(tree.manifest, tree.root, "linux-x64", true);
    if (!result) {
      state.SkipWithError(result.error().c_str());
      break;
    }
    if (!result->valid) state.SkipWithError("the recorded tree does not verify");
    benchmark::DoNotOptimize(result);
  }
  state.counters["files"] = static_cast<double>(tree.manifest.files.size());
}

BENCHMARK(BM_VerifyInstallation_NoFastPath)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FindXargsOpensslDgst)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_VerifyInstallation_FastPath5000Unchanged)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
