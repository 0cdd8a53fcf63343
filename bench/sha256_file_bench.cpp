// calculate_sha256 of a 1 GiB file in the data folder, page cache warm, against `openssl dgst
// -sha256` of the same file in the same run; then the read block of the file hasher, from 8 KiB to
// 1 MiB, and a whole-file mapping read with MADV_SEQUENTIAL, over the same file. The file is made
// under $TMPDIR (else /tmp) and removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/hashing/file_sha256.hpp"
#include "base/platform/process_spawn.hpp"
#include "app/utility/calculate_sha256.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFileSize = 1ull << 30;

struct BigFile {
  fs::path dir;
  fs::path file;

  BigFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "orvex-sha256-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    file = dir / "data/cache/big.bin";
    fs::create_directories(file.parent_path());
    // Pseudo-random content so no layer can shortcut zero pages.
    std::vector<std::uint64_t> block(1 << 17);
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    for (std::uint64_t written = 0; written < kFileSize; written += block.size() * sizeof(block[0])) {
      for (auto& word : block) word = (x ^= x << 13, x ^= x >> 7, x ^= x << 17);
      if (::write(fd, block.data(), block.size() * sizeof(block[0])) < 0) throw std::runtime_error("write failed");
    }
    ::close(fd);
    // One read brings it into the page cache before anything is timed.
    (void)orvex::hashing::file_sha256_hex(file);
  }
  ~BigFile() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

BigFile& big_file() {
  static BigFile file;
  return file;
}

void BM_CalculateSha256(benchmark::State& state) {
  const orvex::platform::DataDir data_dir = big_file().dir / "data";
  const std::string path = big_file().file.string();
  for (auto _ : state) {
    auto digest = orvex::utility::calculate_sha256(data_dir, path);
    if (!digest) state.SkipWithError(digest.error().c_str());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_OpensslDgst(benchmark::State& state) {
  const std::string path = big_file().file.string();
  for (auto _ : state) {
    auto code = orvex::platform::run_detached("openssl", {"dgst", "-sha256", path});
    if (!code || *code != 0) state.SkipWithError("openssl dgst failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_FileHasherBlock(benchmark::State& state) {
  orvex::hashing::FileHasher hasher(static_cast<std::size_t>(state.range(0)) * 1024);
  for (auto _ : state) {
    auto digest = hasher.hash(big_file().file);
    if (!digest) state.SkipWithError(digest.error().text.c_str());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// The other way to avoid the copy: the digest reads the page cache through a mapping.
void BM_MmapSequential(benchmark::State& state) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  for (auto _ : state) {
    const int fd = ::open(big_file().file.c_str(), O_RDONLY | O_CLOEXEC);
    void* map = ::mmap(nullptr, kFileSize, PROT_READ, MAP_PRIVATE, fd, 0);
    ::madvise(map, kFileSize, MADV_SEQUENTIAL);
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, map, kFileSize);
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    ::munmap(map, kFileSize);
    ::close(fd);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_CalculateSha256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpensslDgst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_FileHasherBlock)->Arg(8)->Arg(64)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MmapSequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  big_file();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
