// The jar check before a start over a fixed-seed install (300 library jars of 10 KB to 3 MB, 150 mods
// of 50 KB to 8 MB, 4,000 asset objects), page cache warm, against `find … -print0 | xargs -0
// -P<cores> -n 16 openssl dgst -sha256` over the same jars in the same run. The install is made under
// $TMPDIR (else /tmp) and removed at the end.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "game/launch/jar_integrity.hpp"
#include "jar_check_install.hpp"
#include "support/launch_install.hpp"
#include "support/temp_dir.hpp"

namespace {

struct Install {
  orvex::test::TempDir dir;
  orvex::test::LaunchInstall install;
  std::uint64_t jar_bytes = 0;

  Install() {
    install = orvex::test::build_launch_install(dir.path(), orvex::bench::jar_check_install_options());
    jar_bytes = orvex::bench::jar_bytes_of(install);
    // One pass brings every jar into the page cache before anything is timed.
    (void)orvex::launch::verify_jar_integrity(dir.path(), dir.path(), install.manifest,
                                              orvex::launch::host_launch_platform());
  }
};

Install& install() {
  static Install i;
  return i;
}

void BM_VerifyJarIntegrity(benchmark::State& state) {
  auto& i = install();
  for (auto _ : state) {
    auto count = orvex::launch::verify_jar_integrity(i.dir.path(), i.dir.path(), i.install.manifest,
                                                     orvex::launch::host_launch_platform());
    if (!count) state.SkipWithError(count.error().c_str());
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * i.jar_bytes));
}

void BM_FindXargsOpenssl(benchmark::State& state) {
  auto& i = install();
  const auto command = orvex::bench::find_xargs_openssl_command(i.dir.path());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("find | xargs openssl failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * i.jar_bytes));
}

BENCHMARK(BM_VerifyJarIntegrity)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_FindXargsOpenssl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto& i = install();
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  benchmark::AddCustomContext("jars", std::to_string(i.install.jar_paths.size()));
  benchmark::AddCustomContext("jar_bytes", std::to_string(i.jar_bytes));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
