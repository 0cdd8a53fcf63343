// generate_support_report over a fixed-seed data folder holding about 50 MB of logs (a 5 MiB
// launcher.log, nine game logs, crash reports, one secret per ~1,000 lines), against `zip -q -r` of
// the same files in the same run. The report's peak memory growth is kept as a counter. The folder
// is made under $TMPDIR (else /tmp) and removed at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/support/redact_text.hpp"
#include "app/support/support_report.hpp"
#include "base/platform/process_spawn.hpp"

namespace {

namespace fs = std::filesystem;

// Measures building a support report, zipping the same logs with the zip program, and redacting
// log lines alone. A seeded generator supplies the words that write_log turns into files, so the
// content repeats from run to run. DataFolder lays those files out in a temporary tree that the
// three benchmarks share through folder(), and main builds it before any of them runs. Report
// archives land among the input data, so they are cleared between iterations.
class Words {
 public:
  explicit Words(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() { return state_ = state_ * 6364136223846793005ull + 1442695040888963407ull; }
  std::string word() {
    static const char* kWords[] = {"Loaded", "recipes", "minecraft:stone", "Render", "thread", "INFO", "WARN",
                                   "chunk", "entity", "Reloading", "ResourceManager", "sound", "texture", "atlas",
                                   "mod", "forge", "registry", "Setting", "user:", "Steve", "took", "ms"};
    // The shift drops the low bits, which repeat over short cycles in a generator that wraps
    // modulo 2^64. The divisor follows the table's length, so words can be added freely.
    return kWords[(next() >> 33) % (sizeof kWords / sizeof kWords[0])];
  }
  std::string token(std::size_t n) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // The alphabet has 64 characters plus the terminating NUL; the modulus of 64 keeps the NUL out
    // of tokens.
    for (std::size_t i = 0; i < n; ++i) out.push_back(kAlphabet[(next() >> 33) % 64]);
    return out;
  }

 private:
  std::uint64_t state_;
};

// A log of about `bytes`: timestamped lines of words, one in ~1,000 carrying a secret.
void write_log(const fs::path& file, std::uint64_t bytes, std::uint64_t seed) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  Words words(seed);
  std::uint64_t written = 0;
  std::string line;
  // The size is checked before each line, so a file ends on a whole line and passes the target by
  // less than one line's length.
  for (std::uint64_t n = 0; written < bytes; ++n) {
    line = "[12:" + std::to_string(n % 60) + ":07] [Render thread/INFO]:";
    const std::uint64_t count = 6 + words.next() % 10;
    for (std::uint64_t i = 0; i < count; ++i) line += " " + words.word();
    switch (words.next() % 1000) {
      case 0: line += " --accessToken " + words.token(40) + " --uuid " + words.token(32); break;
      case 1: line += " GET /api?access_token=" + words.token(40) + "&sig=" + words.token(20); break;
      case 2: line += " {\"refreshToken\": \"" + words.token(60) + "\"}"; break;
      default: break;
    }
    line += "\n";
    out << line;
    written += line.size();
  }
}

// Owns the temporary tree: made in the constructor, removed in the destructor. The data folder
// sits one level below dir, which leaves room beside it for output that must not mix with the
// input.
struct DataFolder {
  fs::path dir;
  fs::path data;
  std::uint64_t bytes = 0;

  DataFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp overwrites the X characters in place, hence a mutable string. An empty TMPDIR counts
    // as unset.
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "orvex-support-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    data = dir / "data";
    write_log(data / "logs/launcher.log", 5ull << 20, 1);
    // Every file gets its own seed (1, 10 to 18, 30 to 32), so no two logs repeat each other's
    // content.
    for (int i = 0; i < 9; ++i) {
      write_log(data / "logs" / ("minecraft-2025030" + std::to_string(i) + "-120000.log"), 5'000'000, 10 + i);
    }
    for (int i = 0; i < 3; ++i) {
      write_log(data / "game/crash-reports" / ("crash-" + std::to_string(i) + ".txt"), 50'000, 30 + i);
    }
    // Sums the real sizes, since each log overshoots its target a little: 5,242,880 + 9 x
    // 5,000,000 + 3 x 50,000 gives at least 50,392,880 bytes. It runs before any archive exists,
    // so only input is counted.
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
      if (entry.is_regular_file()) bytes += entry.file_size();
    }
  }
  ~DataFolder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

DataFolder& folder() {
  static DataFolder f;
  return f;
}

// Looks only at the top level of data, leaving the logs and crash reports below it alone.
void remove_archives(const fs::path& data) {
  for (const auto& entry : fs::directory_iterator(data)) {
    if (entry.path().extension() == ".zip") fs::remove(entry.path());
  }
}

// Kilobytes of a /proc/self/status field.
std::uint64_t status_kb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // The colon stops a key from matching a longer field name. stoull skips the padding and stops
    // at the unit, so "VmHWM:   2048 kB" gives 2048.
    if (line.starts_with(key + ":")) return std::stoull(line.substr(key.size() + 1));
  }
  return 0;
}

void BM_GenerateSupportReport(benchmark::State& state) {
  const fs::path data = folder().data;
  std::uint64_t growth_kb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    remove_archives(data);
    // Resets the peak so that it measures this report alone.
    std::ofstream("/proc/self/clear_refs") << "5";
    // Must follow the reset. The temporary stream above is destroyed at the end of its statement,
    // which flushes the write before this read.
    const std::uint64_t before = status_kb("VmRSS");
    state.ResumeTiming();
    auto report = orvex::support::generate_support_report(data);
    if (!report) state.SkipWithError(report.error().c_str());
    state.PauseTiming();
    const std::uint64_t peak = status_kb("VmHWM");
    // Keeps the largest growth of all iterations. With 40,000 before and a peak of 52,000 it is
    // 12,000 KiB; the comparison avoids unsigned wrap-around when the peak is not above the start.
    growth_kb = std::max(growth_kb, peak > before ? peak - before : 0);
    state.ResumeTiming();
  }
  remove_archives(data);
  state.counters["peak_growth_MiB"] = static_cast<double>(growth_kb) / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * folder().bytes));
}

void BM_ZipQR(benchmark::State& state) {
  const fs::path out = folder().dir / "plain.zip";
  for (auto _ : state) {
    state.PauseTiming();
    // zip updates an archive that already exists, so a leftover would change the work measured.
    // Removing a missing file is no error, which covers the first iteration.
    fs::remove(out);
    state.ResumeTiming();
    auto code = orvex::platform::run_detached(
        "zip", {"-q", "-r", out.string(), (folder().data / "logs").string(), (folder().data / "game").string()});
    if (!code || *code != 0) state.SkipWithError("zip failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * folder().bytes));
}

// The redaction alone over the launcher log's lines.
void BM_RedactLines(benchmark::State& state) {
  // Lines, roots and scope are prepared before the loop, so file reading and scope building stay
  // out of the time.
  std::ifstream in(folder().data / "logs/launcher.log", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::vector<fs::path> roots = orvex::support::redaction_roots(folder().data);
  const auto scope = orvex::support::RedactionScope::read(roots, orvex::platform::process_env());
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      auto out = orvex::support::redact_sensitive_text(line, scope);
      benchmark::DoNotOptimize(out);
      // Adds back the newline that getline removed.
      bytes += line.size() + 1;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_GenerateSupportReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
// Wall time is needed here because zip works in another process, whose CPU time this thread's
// clock would miss.
BENCHMARK(BM_ZipQR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_RedactLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Builds the tree now; otherwise the first benchmark to ask for it would do so.
  folder();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
