// One page → host → page round trip under the real web view: `invoke('is_auth_gated_build')`
// answered by the dispatcher on the loop's thread. Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <string>

#include "app/commands/command_table.hpp"
#include "base/json/parse.hpp"
#include "shell/bridge/page_calls.hpp"
#include "shell/web_view_fixture.hpp"

namespace {

using namespace orvex;

double number(const json::Value& v) {
  if (auto d = v.if_double()) return *d;
  if (auto i = v.if_i64()) return double(*i);
  if (auto u = v.if_u64()) return double(*u);
  return -1;
}

void BM_InvokeRoundTrip(benchmark::State& state) {
  if (!shell::testing::gtk_ready()) {
    state.SkipWithError("no display");
    return;
  }
  shell::PageCallContext context;
  context.app = std::make_shared<commands::AppHandle>();
  commands::add_host_commands(context.commands);
  shell::testing::TestWebView page([&](commands::Invocation call) { shell::route_page_call(context, std::move(call)); },
                                   true);
  // Argument 1: a bare document of our origin instead of the page, to see what the page itself costs.
  if (state.range(0) == 1) {
    webkit_web_view_load_html(page.view(), "<!doctype html><p>x</p>", "orvex://localhost/blank");
    shell::testing::spin_until([] { return false; }, std::chrono::milliseconds(1500));
  } else if (!page.load("orvex://localhost/")) {
    state.SkipWithError("page did not load");
    return;
  }
  // 1,000 calls one after another, timed in the page by batches of ten (the page's clock is coarse):
  // the median batch and the slowest tenth, per call.
  const std::string body = R"(
    const ipc = window.__ORVEX_IPC__;
    for (let i = 0; i < 50; i++) await ipc.invoke('is_auth_gated_build', {});
    const times = [];
    for (let b = 0; b < 100; b++) {
      const t = performance.now();
      for (let i = 0; i < 10; i++) await ipc.invoke('is_auth_gated_build', {});
      times.push((performance.now() - t) / 10);
    }
    times.sort((a, b) => a - b);
    return [times[50], times[90]];)";
  double median = 0, p99 = 0;
  for (auto _ : state) {
    const std::string result = page.call(body);
    auto parsed = json::parse(result);
    if (!parsed || !parsed->is_array()) {
      state.SkipWithError(result.c_str());
      return;
    }
    median = number(parsed->if_array()->at(0));
    p99 = number(parsed->if_array()->at(1));
    state.SetIterationTime(median / 1000.0);
  }
  state.counters["median_ms"] = median;
  state.counters["p90_batch_ms"] = p99;
}
BENCHMARK(BM_InvokeRoundTrip)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
