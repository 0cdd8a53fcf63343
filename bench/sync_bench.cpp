// A whole first-install sync against curl on the same tree, page cache warm, in three rounds of
// curl then the sync (medians reported), each run started with nothing waiting to be written back.
//
// Each case makes its own tree (arguments: file count, smallest and largest size in KiB; 2,000 and
// 50,000 files of 1 to 64 KiB), served by nginx on loopback (HTTP/2 over TLS 1.3, four workers) with
// a certificate for cdn.orvex.test from a CA made here. In the same run, curl fetches every file with
// 24 transfers at once into a fresh folder, then this program started again as a child does only
// `sync_modpack`'s body into a fresh install root. Both peak RSS figures and both CPU times (user +
// system, the program and its threads; nginx's own work is on neither side) are GNU time's for the
// program it starts: wait4 on a child this process starts itself would not do, since the kernel
// keeps the highest RSS of the memory a child had before its exec, which is this process's own.
// Everything lives in a temporary folder, removed at the end; nginx is stopped by its pid.
//
// A laptop's two cores: `taskset -c 0-1 build/bench/bench/sync_bench` puts this program, nginx,
// curl and the sync on the same two.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/hashing/file_sha256.hpp"
#include "base/platform/read_file.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "net/http/test_settings.hpp"
#include "sync/modpack_sync/sync_body.hpp"
#include "support/manifest_signer.hpp"
#include "support/tls_certificates.hpp"
#include "sync_bench_tree.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path make_temp_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "orvex-sync-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free port");
  }
  const std::uint16_t port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

bool accepts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int rc = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); rc != 0) {
    throw std::runtime_error(fmt::format("cannot start {}: {}", args[0], std::strerror(rc)));
  }
  return pid;
}

void write_text(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("write failed: " + file.string());
}

std::string key_pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

// `args` started under GNU time, which writes the program's peak RSS in KiB, then its user and
// system CPU seconds, to `usage_file`.
std::vector<std::string> measured(const fs::path& usage_file, std::vector<std::string> args) {
  std::vector<std::string> wrapped{"/usr/bin/time", "-f", "%M %U %S", "-o", usage_file.string()};
  for (auto& arg : args) wrapped.push_back(std::move(arg));
  return wrapped;
}

struct Usage {
  double peak_rss_mb = 0;
  double cpu_seconds = 0;  // user + system
};

// What GNU time saw of a finished child started through `measured`; throws unless it exited with 0.
Usage wait_for_child(pid_t pid, const fs::path& usage_file, const char* what) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(std::string(what) + " failed");
  std::ifstream in(usage_file);
  double kib = 0, user = 0, system = 0;
  if (!(in >> kib >> user >> system)) throw std::runtime_error(std::string(what) + ": no usage from GNU time");
  return {kib / 1024.0, user + system};
}

constexpr const char* kChildFlag = "--sync-child";

// The child's side: the sync alone, from the files the parent wrote. Answers the exit status.
int run_sync_child(const fs::path& dir, const fs::path& data, std::uint16_t port, std::size_t expected_files) {
  auto raw = orvex::platform::read_whole_file(dir / "manifest.json");
  if (!raw) {
    std::fprintf(stderr, "sync child: %s\n", raw.error().c_str());
    return 1;
  }
  orvex::modpack_sync::SyncServices services;
  services.data_dir = data;
  services.allowed_roots = [data] { return orvex::paths::AllowedRoots{data, std::nullopt}; };
  services.emit = [](std::string_view, const orvex::json::Value&) -> std::expected<void, std::string> { return {}; };
  services.sync_lock = std::make_shared<orvex::runtime::SyncLock>();
  services.sync_in_progress = std::make_shared<std::atomic<bool>>(false);
  services.running_pid = std::make_shared<orvex::runtime::PoisonMutex<std::optional<std::uint32_t>>>();
  services.hooks.http_test =
      orvex::http::shared({(dir / "ca.pem").string(), {fmt::format("cdn.orvex.test:{}:127.0.0.1", port)}, std::nullopt});
  orvex::records::SyncRequest request;
  request.manifestRaw = std::move(*raw);
  request.installPath = (data / "modpacks" / "ulmar" / "current").string();
  request.platform = "linux";
  request.deltaUpdates = true;
  auto result = orvex::modpack_sync::run_modpack_sync(services, request, false);
  if (!result) std::fprintf(stderr, "sync failed: %s\n", result.error().c_str());
  std::fflush(nullptr);
  return result && result->downloadedFiles == expected_files ? 0 : 1;
}

struct Bench {
  fs::path dir = make_temp_dir();
  fs::path www = dir / "www";
  std::vector<std::pair<std::string, std::uint64_t>> files;
  std::uint64_t bytes = 0;
  std::uint16_t port = free_port();
  pid_t nginx = -1;

  Bench(std::size_t count, std::uint64_t min_size, std::uint64_t max_size) {
    std::mt19937_64 rng(orvex::bench::kTreeSeed);
    const fs::path tree = www / "packs" / "files";
    std::string files_json = "[";
    files.reserve(count);
    orvex::bench::write_sized_tree(tree, rng, count, min_size, max_size, [&](const std::string& rel, std::uint64_t size) {
      files.emplace_back(rel, size);
      bytes += size;
      // Hashing each file once also leaves the tree in the page cache.
      const std::string digest = orvex::hashing::file_sha256_hex(tree / rel).value();
      if (files_json.size() > 1) files_json += ",";
      files_json += fmt::format(R"({{"path":"{}","sha256":"{}","size":{},"url":"files/{}"}})", rel, digest, size, rel);
    });
    files_json += "]";
    std::string text = orvex::test::manifest_text("1.0.0", files_json);
    const std::string fixed = "https://cdn.orvex.test/packs/ulmar";
    text.replace(text.find(fixed), fixed.size(), fmt::format("https://cdn.orvex.test:{}/packs", port));
    write_text(dir / "manifest.json", orvex::test::ManifestSigner::fixture().sign(text));
    const auto ca = orvex::test::make_test_ca("Orvex bench CA");
    const auto server = orvex::test::make_server_certificate(ca, {"cdn.orvex.test"});
    write_text(dir / "ca.pem", orvex::test::certificate_pem(ca.certificate.get()));
    write_text(dir / "cert.pem", orvex::test::certificate_pem(server.certificate.get()));
    write_text(dir / "key.pem", key_pem(server.key.get()));
    fs::create_directories(dir / "logs");
    write_text(dir / "nginx.conf", fmt::format(R"(daemon off;
worker_processes 4;
{}
error_log {}/logs/error.log;
pid {}/logs/nginx.pid;
events {{ worker_connections 1024; }}
http {{
  access_log off;
  sendfile on;
  keepalive_requests 100000;
  server {{
    listen 127.0.0.1:{} ssl http2;
    server_name cdn.orvex.test;
    ssl_protocols TLSv1.3;
    ssl_certificate {}/cert.pem;
    ssl_certificate_key {}/key.pem;
    root {};
  }}
}}
)",
                                               ::geteuid() == 0 ? "user root;" : "", dir.string(), dir.string(), port,
                                               dir.string(), dir.string(), www.string()));
    nginx = spawn({"nginx", "-p", dir.string(), "-c", (dir / "nginx.conf").string()});
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!accepts(port)) {
      if (Clock::now() > deadline) throw std::runtime_error("nginx did not start");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  ~Bench() {
    if (nginx > 0) {
      ::kill(nginx, SIGTERM);
      int status = 0;
      ::waitpid(nginx, &status, 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string url(const std::string& rel) const { return fmt::format("https://cdn.orvex.test:{}/packs/files/{}", port, rel); }

  struct Run {
    double seconds = 0;
    Usage usage;
  };

  // curl with 24 transfers at once into a fresh folder.
  Run run_curl(const std::string& name) const {
    const fs::path out = dir / name;
    fs::remove_all(out);
    std::string list;
    for (const auto& [rel, size] : files) list += fmt::format("url = \"{}\"\noutput = \"{}\"\n", url(rel), (out / rel).string());
    write_text(dir / "curl.list", list);
    // Each run starts with nothing of an earlier one waiting to be written back: that flush would
    // otherwise land on this run's clock.
    ::sync();
    const auto start = Clock::now();
    const fs::path usage = dir / "curl.usage";
    const pid_t pid = spawn(measured(usage, {"curl", "-s", "--no-progress-meter", "--fail", "--create-dirs", "--parallel",
                                            "--parallel-max", "24", "--cacert", (dir / "ca.pem").string(), "--resolve",
                                            fmt::format("cdn.orvex.test:{}:127.0.0.1", port), "-K", (dir / "curl.list").string()}));
    const Usage used = wait_for_child(pid, usage, "curl");
    return {std::chrono::duration<double>(Clock::now() - start).count(), used};
  }

  // This program again, doing only the sync into a fresh data folder.
  Run run_sync(const std::string& name) const {
    const fs::path data = dir / name;
    fs::remove_all(data);
    fs::create_directories(data);
    ::sync();  // as for curl
    const auto start = Clock::now();
    std::vector<std::string> argv;
    // A profiler to run the child under, e.g. ORVEX_SYNC_BENCH_WRAP="perf record -g -o /tmp/sync.data".
    if (const char* wrap = std::getenv("ORVEX_SYNC_BENCH_WRAP")) {
      std::istringstream words(wrap);
      for (std::string word; words >> word;) argv.push_back(word);
    }
    for (std::string arg : {fs::read_symlink("/proc/self/exe").string(), std::string(kChildFlag), dir.string(),
                            data.string(), std::to_string(port), std::to_string(files.size())}) {
      argv.push_back(std::move(arg));
    }
    const fs::path usage = dir / "sync.usage";
    const pid_t pid = spawn(measured(usage, std::move(argv)));
    const Usage used = wait_for_child(pid, usage, "sync");
    return {std::chrono::duration<double>(Clock::now() - start).count(), used};
  }
};

void BM_SyncAgainstCurl(benchmark::State& state) {
  try {
    Bench bench(static_cast<std::size_t>(state.range(0)), static_cast<std::uint64_t>(state.range(1)) * orvex::bench::kKiB,
                static_cast<std::uint64_t>(state.range(2)) * orvex::bench::kKiB);
    (void)bench.run_curl("curl-warm");  // nginx and the page cache warm
    // Medians of the rounds for the times, the highest for the peaks.
    double curl_s = 0, sync_s = 0, curl_cpu = 0, sync_cpu = 0, curl_peak = 0, sync_peak = 0;
    for (auto _ : state) {
      // Three rounds, each curl then the sync.
      std::vector<double> curls, syncs, curl_cpus, sync_cpus;
      // Fewer rounds when profiling: ORVEX_SYNC_BENCH_ROUNDS=1.
      const char* rounds_text = std::getenv("ORVEX_SYNC_BENCH_ROUNDS");
      const int rounds = rounds_text != nullptr ? std::max(1, std::atoi(rounds_text)) : 3;
      for (int round = 0; round < rounds; ++round) {
        const Bench::Run by_curl = bench.run_curl("curl-out");
        curls.push_back(by_curl.seconds);
        curl_cpus.push_back(by_curl.usage.cpu_seconds);
        curl_peak = std::max(curl_peak, by_curl.usage.peak_rss_mb);
        const Bench::Run by_sync = bench.run_sync("sync-data");
        syncs.push_back(by_sync.seconds);
        sync_cpus.push_back(by_sync.usage.cpu_seconds);
        sync_peak = std::max(sync_peak, by_sync.usage.peak_rss_mb);
        std::fprintf(stderr,
                     "sync_bench: round %d: curl %.2f s, %.2f CPU-s (%.1f MB); sync %.2f s, %.2f CPU-s (%.1f MB)\n",
                     round + 1, curls.back(), curl_cpus.back(), by_curl.usage.peak_rss_mb, syncs.back(),
                     sync_cpus.back(), by_sync.usage.peak_rss_mb);
      }
      auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
      };
      curl_s = median(curls);
      sync_s = median(syncs);
      curl_cpu = median(curl_cpus);
      sync_cpu = median(sync_cpus);
    }
    const auto cores = orvex::runtime::available_processors().value_or(1);
    const double files = static_cast<double>(bench.files.size());
    state.counters["curl_s"] = curl_s;
    state.counters["sync_s"] = sync_s;
    state.counters["ratio"] = sync_s / curl_s;
    state.counters["curl_cpu_s"] = curl_cpu;
    state.counters["sync_cpu_s"] = sync_cpu;
    state.counters["cpu_ratio"] = sync_cpu / curl_cpu;
    state.counters["curl_cpu_us_per_file"] = curl_cpu * 1e6 / files;
    state.counters["sync_cpu_us_per_file"] = sync_cpu * 1e6 / files;
    state.counters["curl_peak_rss_MB"] = curl_peak;
    state.counters["sync_peak_rss_MB"] = sync_peak;
    state.counters["MiB"] = static_cast<double>(bench.bytes) / orvex::bench::kMiB;
    state.counters["cores"] = static_cast<double>(cores);
    std::fprintf(stderr,
                 "sync_bench: %zu files, %.0f MiB, %zu cores; curl %.2f s, sync %.2f s, ratio %.2f; CPU curl %.2f s "
                 "(%.0f us a file), sync %.2f s (%.0f us a file), ratio %.2f; peak RSS curl %.1f MB, sync %.1f MB\n",
                 bench.files.size(), static_cast<double>(bench.bytes) / orvex::bench::kMiB, cores, curl_s, sync_s,
                 sync_s / curl_s, curl_cpu, curl_cpu * 1e6 / files, sync_cpu, sync_cpu * 1e6 / files,
                 sync_cpu / curl_cpu, curl_peak, sync_peak);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}
// File count, smallest and largest size in KiB.
BENCHMARK(BM_SyncAgainstCurl)
    ->Args({2'000, 1, 64})
    ->Args({50'000, 1, 64})
    ->ArgNames({"files", "min_KiB", "max_KiB"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

// The child's arguments: the benchmark folder, the data folder, nginx's port and the file count.
int main(int argc, char** argv) {
  if (argc == 6 && std::string_view(argv[1]) == kChildFlag) {
    return run_sync_child(argv[2], argv[3], static_cast<std::uint16_t>(std::stoi(argv[4])), std::stoul(argv[5]));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
