// get_detailed_system_info as the home page's poll calls it: a full snapshot of this machine's
// /proc, refreshed once more, then the answer built. It should stay well under 1 ms a call.
#include <benchmark/benchmark.h>

#include "app/support/system_info.hpp"

namespace {

void BM_GetDetailedSystemInfo(benchmark::State& state) {
  for (auto _ : state) {
    auto info = orvex::support::read_detailed_system_info();
    benchmark::DoNotOptimize(info);
  }
}

void BM_SystemInfo(benchmark::State& state) {
  for (auto _ : state) {
    auto info = orvex::support::read_system_info();
    benchmark::DoNotOptimize(info);
  }
}

BENCHMARK(BM_GetDetailedSystemInfo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SystemInfo)->Unit(benchmark::kMicrosecond);

}  // namespace
