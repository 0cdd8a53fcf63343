// Checking and unpacking a downloaded JDK: verify_download_sha256 + extract_java_archive of a
// generated JDK-shaped archive (fixed seed: 400 files, about 330 MB, a third incompressible,
// about 190 MB of gzip), page cache warm, against `openssl dgst -sha256` + `tar -xzf` of the same
// archive in the same run; `sha256sum` beside them. Peak RSS of this process is reported as a
// counter (the archive is made in a child, so none of its buffers count). Everything lives under
// $TMPDIR (else /tmp) and is removed at the end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/platform/process_spawn.hpp"
#include "game/java/extract_java_archive.hpp"
#include "game/java/verify_download.hpp"
#include "base/hashing/file_sha256.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 400;
constexpr std::uint64_t kMaxFile = 1'650'000;

struct Rng {
  std::uint64_t x = 0x2545f4914f6cdd1dull;
  std::uint64_t next() { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; }
};

void put_octal(char* field, std::size_t width, std::uint64_t value) {
  std::memset(field, '0', width - 1);
  field[width - 1] = '\0';
  for (std::size_t i = width - 1; i-- > 0 && value; value >>= 3) field[i] = static_cast<char>('0' + (value & 7));
}

std::string header(const std::string& name, char type, std::uint64_t size, unsigned mode) {
  std::string block(512, '\0');
  std::memcpy(block.data(), name.data(), std::min<std::size_t>(name.size(), 99));
  put_octal(block.data() + 100, 8, mode);
  put_octal(block.data() + 108, 8, 0);
  put_octal(block.data() + 116, 8, 0);
  put_octal(block.data() + 124, 12, size);
  put_octal(block.data() + 136, 12, 0);
  block[156] = type;
  std::memcpy(block.data() + 257, "ustar\0" "00", 8);
  std::memset(block.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : block) sum += c;
  put_octal(block.data() + 148, 7, sum);
  block[155] = ' ';
  return block;
}

// Text-like content: words of a fixed vocabulary, so that gzip finds some but not all redundancy.
struct Vocabulary {
  std::vector<std::string> words;
  explicit Vocabulary(Rng& rng) {
    for (int i = 0; i < 4096; ++i) {
      std::string w(3 + rng.next() % 8, 'a');
      for (char& c : w) c = static_cast<char>('a' + rng.next() % 26);
      words.push_back(w + (rng.next() % 7 == 0 ? "\n" : " "));
    }
  }
};

void make_archive(const fs::path& file) {
  gzFile out = gzopen(file.c_str(), "wb6");
  if (out == nullptr) throw std::runtime_error("gzopen failed");
  auto put = [&](const std::string& bytes) {
    if (gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())) != static_cast<int>(bytes.size())) {
      throw std::runtime_error("gzwrite failed");
    }
  };
  Rng rng;
  Vocabulary vocabulary(rng);
  const std::string top = "jdk-21.0.5+11/";
  put(header(top, '5', 0, 0755));
  for (const char* dir : {"bin/", "lib/", "jmods/", "legal/"}) put(header(top + dir, '5', 0, 0755));
  for (int i = 0; i < kFiles; ++i) {
    const std::uint64_t size = 1000 + rng.next() % kMaxFile;
    const char* dir = i < 20 ? "bin/" : i < 300 ? "lib/" : i < 380 ? "jmods/" : "legal/";
    put(header(top + dir + "file" + std::to_string(i), '0', size, i < 20 ? 0755 : 0644));
    std::string data;
    data.reserve(size);
    if (i % 3 == 0) {
      while (data.size() < size) {
        const std::uint64_t word = rng.next();
        data.append(reinterpret_cast<const char*>(&word), sizeof(word));
      }
    } else {
      while (data.size() < size) data += vocabulary.words[rng.next() % vocabulary.words.size()];
    }
    data.resize(size);
    data.append((512 - size % 512) % 512, '\0');
    put(data);
  }
  put(std::string(1024, '\0'));
  gzclose(out);
}

struct Fixture {
  fs::path dir;
  fs::path archive;
  std::string digest;
  std::uint64_t archive_bytes = 0;

  Fixture() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "orvex-java-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    archive = dir / "jdk-21-linux-x64.tar.gz";
    // Made in a child: its buffers never count in this process's peak RSS.
    const pid_t child = ::fork();
    if (child == 0) {
      make_archive(archive);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("archive generation failed");
    archive_bytes = fs::file_size(archive);
    // Also brings the archive into the page cache before anything is timed.
    digest = orvex::hashing::file_sha256_hex(archive).value();
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path fresh(const char* name) const {
    const fs::path out = dir / name;
    std::error_code ec;
    fs::remove_all(out, ec);
    return out;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double peak_rss_mb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_VerifyAndExtract(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = f.fresh("ours");
    state.ResumeTiming();
    auto verified = orvex::java::verify_download_sha256(f.archive, f.digest);
    if (!verified || !*verified) state.SkipWithError("digest check failed");
    auto extracted = orvex::java::extract_java_archive(f.archive, out);
    if (!extracted) state.SkipWithError(extracted.error().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.archive_bytes));
  state.counters["peak_rss_mb"] = peak_rss_mb();
  state.counters["archive_mb"] = static_cast<double>(f.archive_bytes) / 1e6;
}

// The same work by the system's tools: a digest program, then tar.
void BM_ToolsDigestAndTar(benchmark::State& state, std::string program, std::vector<std::string> args) {
  Fixture& f = fixture();
  args.push_back(f.archive.string());
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = f.fresh("tar");
    fs::create_directories(out);
    state.ResumeTiming();
    auto digest = orvex::platform::run_detached(program, args);
    auto unpacked = orvex::platform::run_detached("tar", {"-xzf", f.archive.string(), "-C", out.string()});
    if (!digest || *digest != 0 || !unpacked || *unpacked != 0) state.SkipWithError("digest program or tar failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.archive_bytes));
}

BENCHMARK(BM_VerifyAndExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ToolsDigestAndTar, openssl, std::string("openssl"), std::vector<std::string>{"dgst", "-sha256"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
// No SHA-NI here: shown beside, not a target.
BENCHMARK_CAPTURE(BM_ToolsDigestAndTar, sha256sum, std::string("sha256sum"), std::vector<std::string>{})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fixture();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
