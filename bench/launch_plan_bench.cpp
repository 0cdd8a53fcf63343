// Version chain, Forge plan and the command line over a fixed-seed install with 300 libraries,
// against the floor of reading the same two records with our JSON reader and one
// std::filesystem::canonical per library, in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/json/parse.hpp"
#include "base/platform/read_file.hpp"
#include "game/launch/game_command_line.hpp"
#include "game/launch/launch_plan.hpp"
#include "game/launch/version_records.hpp"
#include "support/launch_install.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace launch = orvex::launch;

struct Install {
  orvex::test::TempDir dir;
  orvex::test::LaunchInstall install;
  launch::PlaceholderMap placeholders;

  // Library files of 64 to 256 bytes, no mods and one asset object keep the install cheap to make,
  // while the 300 extra libraries still give the version records their length. The placeholder map
  // is built once here, so its cost is not in the timed loop.
  Install() {
    orvex::test::LaunchInstallOptions options;
    options.extra_libraries = 300;
    options.library_min_bytes = 64;
    options.library_max_bytes = 256;
    options.mods = 0;
    options.asset_objects = 1;
    install = orvex::test::build_launch_install(dir.path(), options);
    orvex::records::AuthState auth;
    auth.mode = "microsoft";
    auth.username = "Steve";
    placeholders = launch::build_placeholder_map(
        install.manifest, auth,
        {dir.path(), dir / "assets", "5", dir / "libraries", dir / "versions/v/natives", install.forge_id});
  }
};

// Built on the first call and shared by both benchmarks, so they work on the same files.
Install& install() {
  static Install i;
  return i;
}

// Each pass starts again from the records on disk: the loaded record feeds the plan, and the plan
// feeds the command line. A failed step breaks out, since the next one dereferences its result.
void BM_ChainPlanCommandLine(benchmark::State& state) {
  auto& i = install();
  const orvex::records::LaunchProfile profile;
  const std::vector<std::string> extra;
  for (auto _ : state) {
    auto record = launch::load_version_json(i.dir.path(), i.install.forge_id);
    if (!record) {
      state.SkipWithError(record.error().c_str());
      break;
    }
    auto plan = launch::build_forge_launch_plan(
        {i.dir.path(), i.install.manifest, *record, i.placeholders, launch::host_launch_platform()});
    if (!plan) {
      state.SkipWithError(plan.error().full_text().c_str());
      break;
    }
    // The callback returns a constant, so this input is the same on every machine.
    auto line = launch::build_game_command_line(
        {*plan, i.install.manifest, profile, {}, 4096, extra, true, [] { return 16384; }, ':'});
    benchmark::DoNotOptimize(line);
  }
}

// Reads and parses both records, then resolves each listed library, without building a plan. A
// record lies in a folder of its own name: id "a" gives versions/a/a.json.
void BM_ParseRecordsAndCanonicalizeLibraries(benchmark::State& state) {
  auto& i = install();
  const auto root = i.dir.path();
  const auto vanilla = root / "versions" / i.install.vanilla_id / (i.install.vanilla_id + ".json");
  const auto forge = root / "versions" / i.install.forge_id / (i.install.forge_id + ".json");
  for (auto _ : state) {
    std::size_t libraries = 0;
    for (const auto& file : {forge, vanilla}) {
      auto text = orvex::platform::read_whole_file(file);
      auto value = orvex::json::parse(*text);
      if (!value) {
        state.SkipWithError("parse");
        break;
      }
      // Needs a libraries array in each record and a string name that maps to a path in each
      // entry; the generated install has to supply them, as only the parse result is checked.
      for (const auto& lib : *value->find("libraries")->if_array()) {
        const auto* name = lib.find("name");
        auto path = launch::maven_coordinate_path(*name->if_string());
        std::error_code ec;
        // With the error_code overload a path that cannot be resolved gives an empty result
        // instead of an exception, so the pass goes on.
        benchmark::DoNotOptimize(std::filesystem::canonical(root / "libraries" / *path, ec));
        ++libraries;
      }
    }
    benchmark::DoNotOptimize(libraries);
  }
}

// Both rows use wall time and the same three repetitions, reported only as aggregates, to stay
// comparable.
BENCHMARK(BM_ChainPlanCommandLine)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParseRecordsAndCanonicalizeLibraries)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Makes the install before any benchmark starts.
  install();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
