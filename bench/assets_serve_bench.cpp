// Serving the page from the compiled-in table: lookup plus Brotli decode, as done for every request.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <string_view>

#include "app/assets/asset_table.hpp"
#include "app/assets/decode.hpp"
#include "app/assets/lookup.hpp"
#include "app/assets/security_policy.hpp"

namespace {

using namespace orvex::assets;

std::string main_script_path() {
  for (const auto& asset : asset_table())
    if (asset.path.starts_with("/assets/index-") && asset.path.ends_with(".js")) return std::string(asset.path);
  return {};
}

void serve(benchmark::State& state, std::string_view path) {
  auto asset = lookup(path);
  if (!asset) {
    state.SkipWithError("no such asset");
    return;
  }
  for (auto _ : state) {
    auto found = lookup(path);
    auto bytes = decode(*found);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(asset->size));
}

void BM_ServeMainScript(benchmark::State& state) { serve(state, main_script_path()); }
BENCHMARK(BM_ServeMainScript)->Unit(benchmark::kMicrosecond);

void BM_ServeEntryPageWithPolicy(benchmark::State& state) {
  constexpr std::string_view configured = "default-src 'self'; script-src 'self'; object-src 'none'";
  for (auto _ : state) {
    auto page = decode(*lookup("/"));
    auto header = security_policy_header(configured, "/index.html");
    benchmark::DoNotOptimize(page);
    benchmark::DoNotOptimize(header);
  }
}
BENCHMARK(BM_ServeEntryPageWithPolicy)->Unit(benchmark::kMicrosecond);

// Every file of the bundle requested once, as a first start does.
void BM_ServeWholeBundle(benchmark::State& state) {
  std::int64_t bytes_per_pass = 0;
  for (const auto& asset : asset_table()) bytes_per_pass += std::int64_t(asset.size);
  for (auto _ : state) {
    for (const auto& asset : asset_table()) {
      auto bytes = decode(*lookup(asset.path));
      benchmark::DoNotOptimize(bytes);
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes_per_pass);
  state.counters["files"] = double(asset_table().size());
}
BENCHMARK(BM_ServeWholeBundle)->Unit(benchmark::kMicrosecond);

// The same two with glibc told to keep large blocks in its heap. By default every fresh buffer of a
// few hundred KiB is a new mmap whose pages fault in one by one, and on a virtual machine those faults
// cost more than the decode itself. Registered last: the setting is process-wide.
void keep_large_blocks_in_heap() {
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
  }();
  (void)done;
}

void BM_ServeMainScript_HeapKept(benchmark::State& state) {
  keep_large_blocks_in_heap();
  serve(state, main_script_path());
}
BENCHMARK(BM_ServeMainScript_HeapKept)->Unit(benchmark::kMicrosecond);

void BM_ServeWholeBundle_HeapKept(benchmark::State& state) {
  keep_large_blocks_in_heap();
  BM_ServeWholeBundle(state);
}
BENCHMARK(BM_ServeWholeBundle_HeapKept)->Unit(benchmark::kMicrosecond);

}  // namespace
