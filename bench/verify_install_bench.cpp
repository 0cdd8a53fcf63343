// Whole-install verification, page cache warm, each figure against its anchor in the same run.
//
// Trees, each made under $TMPDIR (else /tmp) from a fixed seed and removed at the end; the three
// arguments of every benchmark are the file count and the size range in KiB (a fourth, 1, puts
// one file in a hundred at 5 to 40 MiB, as in a modpack's large archives):
//   2000/10/300/1  about 740 MiB, the mixed tree of the sync benchmarks;
//   5000/1/8       small files, for the fast path;
//   50000/1/64     about 1.6 GB in 500 folders.
// Anchors:
//   - the limit: `openssl speed -multi <cores> -evp sha256` at 16 KiB blocks, run once; every
//     verification without the fast path reports its share of it ("limit_share");
//   - `find … -print0 | xargs -0 -P<cores> -n 16 openssl dgst -sha256` over the same tree;
//   - for the fast path (every file vouched for by the install record), a `stat` loop over the same
//     files on one thread and on every core.
// <cores> is the processors this process may run on (taskset narrows it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "base/hashing/file_sha256.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "sync/manifest/manifest.hpp"
#include "sync/verify/local_install_record.hpp"
#include "sync/verify/verify_installation.hpp"
#include "sync_bench_tree.hpp"

namespace {

namespace fs = std::filesystem;
using orvex::records::ManifestFile;
using orvex::records::ModpackManifest;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;

std::size_t cores() { return orvex::runtime::available_processors().value_or(1); }

fs::path make_temp_dir(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / fmt::format("{}-XXXXXX", name)).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

struct TreeSpec {
  std::size_t files;
  std::uint64_t min_kib, max_kib;
  bool mixed;  // one file in a hundred of 5 to 40 MiB
  auto key() const { return std::tuple(files, min_kib, max_kib, mixed); }
};

TreeSpec spec_of(const benchmark::State& state) {
  return {static_cast<std::size_t>(state.range(0)), static_cast<std::uint64_t>(state.range(1)),
          static_cast<std::uint64_t>(state.range(2)), state.range(3) != 0};
}

struct Tree {
  fs::path root;
  ModpackManifest manifest;
  std::vector<std::string> absolute;  // for the stat loops
  std::uint64_t bytes = 0;
  fs::path record, record_aside;

  // Every file is hashed once here, which also leaves the tree in the page cache.
  void list(const std::string& rel, std::uint64_t size) {
    ManifestFile file;
    file.path = rel;
    file.size = size;
    file.sha256 = orvex::hashing::file_sha256_hex(root / rel).value();
    file.url = "files/" + rel;
    manifest.files.push_back(std::move(file));
    absolute.push_back((root / rel).string());
    bytes += size;
  }

  // The install record is there for the fast path only: without it the verification's stale list
  // does not read it either, and the figure is the hashing's.
  void use_record(bool on) const {
    std::error_code ec;
    if (on && fs::exists(record_aside)) fs::rename(record_aside, record);
    if (!on && fs::exists(record)) fs::rename(record, record_aside, ec);
  }
};

class Trees {
 public:
  ~Trees() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  const Tree& get(const TreeSpec& spec) {
    auto& slot = trees_[spec.key()];
    if (!slot) slot = make(spec);
    return *slot;
  }

 private:
  std::unique_ptr<Tree> make(const TreeSpec& spec) {
    if (dir_.empty()) dir_ = make_temp_dir("orvex-verify-bench");
    auto tree = std::make_unique<Tree>();
    tree->manifest.id = "ulmar-main";
    tree->manifest.version = "1.4.0";
    tree->manifest.baseUrl = "https://cdn.orvex.test/packs/";
    tree->root = dir_ / fmt::format("t{}-{}-{}{}", spec.files, spec.min_kib, spec.max_kib, spec.mixed ? "m" : "");
    std::mt19937_64 rng(orvex::bench::kTreeSeed + spec.files);
    if (spec.mixed && spec.files == 2000 && spec.min_kib == 10 && spec.max_kib == 300) {
      orvex::bench::write_mixed_tree(tree->root, rng, [&](const std::string& rel, std::uint64_t size) { tree->list(rel, size); });
    } else {
      std::uniform_int_distribution<std::uint64_t> small(spec.min_kib * kKiB, spec.max_kib * kKiB);
      std::uniform_int_distribution<std::uint64_t> large(5 * kMiB, 40 * kMiB);
      const std::size_t folders = std::max<std::size_t>(1, spec.files / 100);
      for (std::size_t i = 0; i < spec.files; ++i) {
        const std::uint64_t size = spec.mixed && i % 100 == 0 ? large(rng) : small(rng);
        const std::string rel = fmt::format("pack/d{:03}/file-{:05}.bin", i % folders, i);
        orvex::bench::write_random_file(tree->root / rel, size, rng);
        tree->list(rel, size);
      }
    }
    tree->record = orvex::verify::local_install_record_path(tree->root);
    tree->record_aside = tree->root.parent_path() / (tree->root.filename().string() + ".record");
    auto written = orvex::verify::write_local_install_manifest(tree->record, tree->manifest, tree->root, tree->manifest.files);
    if (!written) throw std::runtime_error(written.error());
    return tree;
  }

  fs::path dir_;
  std::map<std::tuple<std::size_t, std::uint64_t, std::uint64_t, bool>, std::unique_ptr<Tree>> trees_;
};

Trees& trees() {
  static Trees t;
  return t;
}

// Bytes a second that `openssl speed -multi <cores> -evp sha256` digests at 16 KiB blocks; 0 when
// it cannot be run.
double openssl_limit() {
  static const double limit = [] {
    const std::string command =
        fmt::format("openssl speed -seconds 2 -bytes 16384 -multi {} -evp sha256 2>/dev/null", cores());
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return 0.0;
    double kilobytes = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      double value = 0;
      if (std::sscanf(line, "sha256 %lfk", &value) == 1) kilobytes = value;
    }
    ::pclose(pipe);
    return kilobytes * 1000;
  }();
  return limit;
}

void report_tree(benchmark::State& state, const Tree& tree) {
  state.counters["files"] = static_cast<double>(tree.manifest.files.size());
  state.counters["MiB"] = static_cast<double>(tree.bytes) / kMiB;
  state.counters["cores"] = static_cast<double>(cores());
}

void BM_OpensslSpeedMulti(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(openssl_limit());
  state.counters["GBps"] = openssl_limit() / 1e9;
  state.counters["cores"] = static_cast<double>(cores());
}

void BM_VerifyNoFastPath(benchmark::State& state) {
  const Tree& tree = trees().get(spec_of(state));
  tree.use_record(false);
  const double limit = openssl_limit();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto result = orvex::verify::verify_installation(tree.manifest, tree.root, "linux-x64", false);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result) {
      state.SkipWithError(result.error().c_str());
      break;
    }
    if (!result->valid) state.SkipWithError("the generated tree does not verify");
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree.bytes));
  report_tree(state, tree);
  const double rate = seconds > 0 ? static_cast<double>(state.iterations() * tree.bytes) / seconds : 0;
  state.counters["GBps"] = rate / 1e9;
  if (limit > 0) state.counters["limit_share"] = rate / limit;
}

void BM_FindXargsOpensslDgst(benchmark::State& state) {
  const Tree& tree = trees().get(spec_of(state));
  const std::string command = fmt::format(
      "find '{}' -type f -name '*.bin' -print0 | xargs -0 -P{} -n 16 openssl dgst -sha256 > /dev/null",
      tree.root.string(), cores());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("find | xargs openssl dgst failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree.bytes));
  report_tree(state, tree);
}

void BM_VerifyFastPathUnchanged(benchmark::State& state) {
  const Tree& tree = trees().get(spec_of(state));
  tree.use_record(true);
  for (auto _ : state) {
    auto result = orvex::verify::verify_installation(tree.manifest, tree.root, "linux-x64", true);
    if (!result) {
      state.SkipWithError(result.error().c_str());
      break;
    }
    if (!result->valid) state.SkipWithError("the recorded tree does not verify");
    benchmark::DoNotOptimize(result);
  }
  report_tree(state, tree);
}

// One `stat` per file of the tree, on `threads` threads (0: every core), each a consecutive share.
void BM_StatLoop(benchmark::State& state) {
  const Tree& tree = trees().get(spec_of(state));
  const std::size_t threads = state.range(4) == 0 ? cores() : static_cast<std::size_t>(state.range(4));
  const std::size_t share = (tree.absolute.size() + threads - 1) / threads;
  auto loop = [&](std::size_t t) {
    std::size_t found = 0;
    for (std::size_t i = t * share; i < std::min(tree.absolute.size(), (t + 1) * share); ++i) {
      struct stat info {};
      found += ::stat(tree.absolute[i].c_str(), &info) == 0;
    }
    benchmark::DoNotOptimize(found);
  };
  for (auto _ : state) {
    if (threads == 1) {
      loop(0);
    } else {
      std::vector<std::jthread> running;
      for (std::size_t t = 1; t < threads; ++t) running.emplace_back(loop, t);
      loop(0);
    }
  }
  report_tree(state, tree);
  state.counters["threads"] = static_cast<double>(threads);
}

void hashing_trees(benchmark::internal::Benchmark* b) {
  b->Args({2000, 10, 300, 1})->Args({50000, 1, 64, 0});
}
void fast_path_trees(benchmark::internal::Benchmark* b) {
  b->Args({5000, 1, 8, 0})->Args({50000, 1, 64, 0});
}
void stat_loops(benchmark::internal::Benchmark* b) {
  for (std::int64_t threads : {1, 0}) b->Args({5000, 1, 8, 0, threads})->Args({50000, 1, 64, 0, threads});
}

BENCHMARK(BM_OpensslSpeedMulti)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyNoFastPath)
    ->Apply(hashing_trees)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FindXargsOpensslDgst)
    ->Apply(hashing_trees)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_VerifyFastPathUnchanged)
    ->Apply(fast_path_trees)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StatLoop)
    ->Apply(stat_loops)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
