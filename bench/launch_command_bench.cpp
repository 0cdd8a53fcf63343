// launch_minecraft through the dispatcher, from the call to the game started, over the jar check's
// fixed-seed install (300 library jars of 10 KB to 3 MB, 150 mods of 50 KB to 8 MB, 4,000 asset
// objects), page cache warm: a "microsoft" account authorised by a loopback backend, the gate
// already recorded, and a stand-in `java` that answers the version probe and exits at once as the
// game. Between launches the game's end is awaited untimed. Beside it, in the same run:
// `find … -print0 | xargs -0 -P<cores> -n 16 openssl dgst -sha256` over the same jars (the anchor),
// and the phases on their own: the command up to the orchestration (refused there by a running
// game), the jar check and the Java probe.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "app/commands/app_handle.hpp"
#include "base/json/writer.hpp"
#include "game/java/java_probe.hpp"
#include "game/launch/jar_integrity.hpp"
#include "game/launch/launch_gate.hpp"
#include "game/launch/launch_platform.hpp"
#include "support/command_caller.hpp"
#include "support/https_server.hpp"
#include "jar_check_install.hpp"
#include "support/launch_install.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using orvex::test::HttpsTestServer;

struct Bench {
  orvex::test::TempDir data;
  fs::path root = data / "modpacks" / "ulmar" / "current";
  fs::path java = data / "java" / "standin" / "bin" / "java";
  orvex::test::LaunchInstall install;
  std::uint64_t jar_bytes = 0;
  HttpsTestServer server{HttpsTestServer::Options{.hosts = {"api.orvex.test"}}};
  std::shared_ptr<orvex::commands::AppHandle> app = orvex::test::app_with_data_dir(data.path());
  std::string args;

  Bench() {
    install = orvex::test::build_launch_install(root, orvex::bench::jar_check_install_options());
    jar_bytes = orvex::bench::jar_bytes_of(install);
    fs::create_directories(java.parent_path());
    {
      std::ofstream out(java);
      out << "#!/bin/sh\n"
             "if [ \"$1\" = \"-version\" ]; then echo 'openjdk version \"21.0.2\" 2024-01-16' >&2; fi\n"
             "exit 0\n";
    }
    fs::permissions(java, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    std::string token(200, 't');
    token[100] = '.';
    server.route("POST", "/api/auth/launcher-token",
                 {.status = 200, .body = R"({"data":{"token":")" + token + R"(","expiresAt":"later"}})"});
    auto hooks = std::make_shared<orvex::launch::LaunchHooks>();
    hooks->http_test = orvex::http::shared(server.test_settings());
    hooks->backend_base_url = server.url("api.orvex.test", "");
    app->launch_hooks = hooks;
    orvex::launch::store_update_gate(app->launch_gate.get(), {.current_version = "2.0.10", .checked = true});

    std::string raw, install_path, java_path;
    orvex::json::append_quoted(raw, install.manifest_text);
    orvex::json::append_quoted(install_path, root.string());
    orvex::json::append_quoted(java_path, java.string());
    args = fmt::format(
        R"({{"request":{{"installPath":{},"profile":{{"id":"p","name":"Ulmar","gameDir":"","createdAt":"x"}},)"
        R"("manifest":{},"manifestRaw":{},"auth":{{"mode":"microsoft","username":"Steve","offlineUsername":"",)"
        R"("uuid":"u1","accessToken":"ms-token"}},"javaPath":{},"minMemoryMb":64,"maxMemoryMb":512}}}})",
        install_path, install.manifest_text, raw, java_path);
    // One pass brings every jar into the page cache before anything is timed.
    (void)orvex::launch::verify_jar_integrity(root, root, install.manifest, orvex::launch::host_launch_platform());
  }

  orvex::commands::Answer launch() {
    return orvex::test::call_command(app, "launch_minecraft", args, {.bound = std::chrono::seconds(120)});
  }

  // The game (the stand-in, gone at once) forgotten by its watcher.
  void wait_for_game_end() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      auto pid = app->app_state->running_pid->lock();
      if (pid && !pid->get()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, "the game's end was not seen within 30 s\n");
    std::abort();
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

void BM_LaunchCommand(benchmark::State& state) {
  auto& b = bench();
  for (auto _ : state) {
    auto answer = b.launch();
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      break;
    }
    state.PauseTiming();
    b.wait_for_game_end();
    state.ResumeTiming();
  }
}

// Gate, confinement, authorisation and folders, then the orchestration's first check refuses: a game
// (this process) is recorded as running.
void BM_CommandUpToOrchestration(benchmark::State& state) {
  auto& b = bench();
  {
    auto pid = b.app->app_state->running_pid->lock();
    **pid = static_cast<std::uint32_t>(getpid());
  }
  for (auto _ : state) benchmark::DoNotOptimize(b.launch());
  auto pid = b.app->app_state->running_pid->lock();
  **pid = std::nullopt;
}

void BM_JarCheck(benchmark::State& state) {
  auto& b = bench();
  for (auto _ : state) {
    auto count = orvex::launch::verify_jar_integrity(b.root, b.root, b.install.manifest,
                                                     orvex::launch::host_launch_platform());
    benchmark::DoNotOptimize(count);
  }
}

void BM_JavaProbe(benchmark::State& state) {
  auto& b = bench();
  for (auto _ : state) benchmark::DoNotOptimize(orvex::java::probe_java_major(b.java));
}

void BM_FindXargsOpenssl(benchmark::State& state) {
  auto& b = bench();
  const auto command = orvex::bench::find_xargs_openssl_command(b.root);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("find | xargs openssl failed");
  }
}

void median_of_20(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_LaunchCommand)->Apply(median_of_20);
BENCHMARK(BM_CommandUpToOrchestration)->Apply(median_of_20);
BENCHMARK(BM_JarCheck)->Apply(median_of_20);
BENCHMARK(BM_JavaProbe)->Apply(median_of_20);
BENCHMARK(BM_FindXargsOpenssl)->Apply(median_of_20);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto& b = bench();
  benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
  benchmark::AddCustomContext("jars", std::to_string(b.install.jar_paths.size()));
  benchmark::AddCustomContext("jar_bytes", std::to_string(b.jar_bytes));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
