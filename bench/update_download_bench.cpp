// The self-update's download over loopback HTTPS: the query of the record, a 64 MiB file streamed
// into the private update folder, then its digest and signature checked, as `download_update` does
// it. The loopback backend with its test CA serves both, in this process, so the figure is the
// whole path's cost on one machine rather than a network's; `curl` fetching the same file from the
// same server beside it is the floor.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <fmt/format.h>

#include "app/update/update_backend.hpp"
#include "app/update/update_download.hpp"
#include "app/update/update_signer.hpp"
#include "base/codec/hex.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace orvex;

constexpr std::size_t kFileSize = 64u << 20;

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return codec::encode_hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// One backend for the whole run: the record and the file it names.
struct Fixture {
  test::TempDir dir;
  test::UpdateBackend backend;
  std::string body;

  Fixture() {
    std::mt19937_64 random(42);
    body.resize(kFileSize);
    for (std::size_t i = 0; i + 8 <= body.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(body.data() + i, &word, 8);
    }
    const std::string path = "/files/orvex-2.1.0.tar.gz";
    backend.server().route("GET", path, test::HttpsTestServer::Response{.body = body});
    records::ServerUpdate update = test::offer("2.1.0", backend.cdn(path), sha256_hex(body));
    backend.offer(test::UpdateSigner::fixture().signed_update(std::move(update)));
  }
};

Fixture& fixture() {
  static Fixture* f = new Fixture();
  return *f;
}

void BM_DownloadUpdate(benchmark::State& state) {
  Fixture& f = fixture();
  const update::UpdateSettings settings = f.backend.settings(f.dir);
  const platform::DataDir data_dir{f.dir / "data"};
  for (auto _ : state) {
    auto outcome = update::download_update(settings, data_dir);
    if (!outcome || !std::holds_alternative<update::VerifiedUpdate>(*outcome)) {
      state.SkipWithError(outcome ? "not a verified file" : outcome.error().c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// curl over the same server and CA, into a file in the same folder.
void BM_CurlSameFile(benchmark::State& state) {
  Fixture& f = fixture();
  const auto settings = f.backend.settings(f.dir);
  const std::string url = f.backend.cdn("/files/orvex-2.1.0.tar.gz");
  const auto& test = *settings.http_test;
  std::string resolve;
  for (const std::string& entry : test.resolve) resolve += fmt::format(" --resolve '{}'", entry);
  const std::string out = (f.dir / "curl.out").string();
  const std::string command =
      fmt::format("curl -sf --cacert '{}'{} -o '{}' '{}'", test.ca_file.value_or(""), resolve, out, url);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

}  // namespace

BENCHMARK(BM_DownloadUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CurlSameFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
