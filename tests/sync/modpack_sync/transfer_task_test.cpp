// The transfer task against the loopback server: how many files are in flight, which failure it
// reports and when, and the bundle's declared-size cap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "support/https_server.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "support/bundle_fixture.hpp"
#include "sync/modpack_sync/transfer_task.hpp"

namespace orvex::modpack_sync {
namespace {

using ::testing::HasSubstr;
using test::HttpsTestServer;
namespace fs = std::filesystem;

// Holds answers back until `count` requests have arrived, so a test sees them all in flight at once.
class Gate {
 public:
  explicit Gate(std::size_t count) : count_(count) {}
  // Called from the server's handlers. The arrival that completes the count wakes all waiters, and
  // since arrived_ never falls the gate then stays open for later requests. After 60 s a waiter
  // goes on anyway, so too few parallel requests make the peak check fail and do not hang the
  // test.
  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return arrived_ >= count_; });
  }

 private:
  std::size_t count_;
  // Guarded by mutex_, as handlers for several requests change it at the same time.
  std::size_t arrived_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
};

class TransferTask : public ::testing::Test {
 protected:
  HttpsTestServer server{HttpsTestServer::Options{.hosts = {"cdn.orvex.test", "orvx.test"}}};
  test::TempDir staging;
  // Both ends live as long as the fixture. No test reads the receiver, so the capacity of 4194304
  // leaves ample room for progress messages that pile up.
  std::pair<transfer::ProgressSender, runtime::Receiver<records::TransferProgress>> channel =
      runtime::channel<records::TransferProgress>(1 << 22);

  // The wait function returns true at once without sleeping, so retries cost no real time.
  TransferSettings settings() {
    return TransferSettings{http::shared(server.test_settings()), [](std::chrono::milliseconds, std::stop_token) { return true; }, {}};
  }

  // Hash and size are taken from data, so a route must serve these same bytes for the download to
  // be accepted.
  transfer::DownloadJob job(const std::string& path, const std::string& data) {
    return {server.url("cdn.orvex.test", "/" + path), path, bundle::test::sha256_hex(data), data.size()};
  }

  // Without from no bundle is asked for and each job is fetched by itself; with a version the
  // bundle is tried first.
  TransferInput input(std::vector<transfer::DownloadJob> jobs, std::optional<std::string> from = std::nullopt) {
    return TransferInput{std::move(jobs), server.url("cdn.orvex.test", "/packs/ulmar"), "linux", staging.path(),
                         std::move(from), channel.first};
  }
};

// The sizes sit on either side of the boundary: 262143 bytes still counts as small, 262144 as
// large. Each gate holds its answers until the full number is in flight, so the peaks show that
// the limits are reached as well as kept. The two limits are separate, which allows 24 + 8 = 32
// files at once.
TEST_F(TransferTask, AtMost24SmallAnd8LargeFilesInFlightAndBothReached) {
  const std::string small(262'143, 's');
  const std::string large(262'144, 'l');
  Gate small_gate(24);
  Gate large_gate(8);
  server.track_concurrency("/small/");
  server.track_concurrency("/large/");
  std::vector<transfer::DownloadJob> jobs;
  for (int i = 0; i < 40; ++i) {
    auto s = job(fmt::format("small/{}", i), small);
    s.url = server.url("cdn.orvex.test", fmt::format("/small/{}", i));
    jobs.push_back(s);
    // The first 16 rounds add one file of each size, so the two kinds are mixed in the job order,
    // and 24 small files follow.
    if (i < 16) {
      auto l = job(fmt::format("large/{}", i), large);
      l.url = server.url("cdn.orvex.test", fmt::format("/large/{}", i));
      jobs.push_back(l);
    }
  }
  for (int i = 0; i < 40; ++i) {
    server.route("GET", fmt::format("/small/{}", i), [&](const HttpsTestServer::Request&) {
      small_gate.arrive_and_wait();
      return HttpsTestServer::Response{.status = 200, .body = small};
    });
    server.route("GET", fmt::format("/large/{}", i), [&](const HttpsTestServer::Request&) {
      large_gate.arrive_and_wait();
      return HttpsTestServer::Response{.status = 200, .body = large};
    });
  }
  auto outcome = run_transfer_task(input(std::move(jobs)), settings());
  ASSERT_TRUE(outcome) << outcome.error();
  // The exact figure checks both sides: fewer would mean the limit was not reached, more that it
  // was not kept.
  EXPECT_EQ(server.peak_concurrency("/small/"), 24u);
  EXPECT_EQ(server.peak_concurrency("/large/"), 8u);
  EXPECT_EQ(fs::file_size(staging / "large/15"), large.size());
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.header("User-Agent").value_or(""), "Orvex Ulmar Launcher/2.0.10");
  }
}

// Job 3 gives up before job 1, yet the error must name j1, because it comes first in the list. The
// task must also wait for the slow j2 before it returns.
TEST_F(TransferTask, TheFirstFailureInJobOrderOnceAllHaveEnded) {
  const std::string data(1000, 'd');
  const std::string slow(4000, 'w');
  std::mutex mutex;
  std::condition_variable changed;
  int job3_failures = 0;
  server.route("GET", "/j3", [&](const HttpsTestServer::Request&) {
    {
      std::lock_guard lock(mutex);
      ++job3_failures;
    }
    changed.notify_all();
    return HttpsTestServer::Response{.status = 404, .body = ""};
  });
  server.route("GET", "/j1", [&](const HttpsTestServer::Request&) {
    // Job 1 fails only after job 3 has given up.
    std::unique_lock lock(mutex);
    // The count only grows, so once j3 has been asked for 4 times every further attempt for j1 is
    // answered without waiting.
    changed.wait_for(lock, std::chrono::seconds(60), [&] { return job3_failures >= 4; });
    return HttpsTestServer::Response{.status = 404, .body = ""};
  });
  server.route("GET", "/j0", {.status = 200, .body = data});
  // At 500 bytes every 20 ms the 4000 bytes take about 160 ms, which keeps j2 under way while
  // other jobs fail.
  server.route("GET", "/j2", {.status = 200, .body = slow, .pace = HttpsTestServer::Pace{500, std::chrono::milliseconds(20)}});
  std::vector<transfer::DownloadJob> jobs = {job("j0", data), job("j1", data), job("j2", slow), job("j3", data)};
  auto outcome = run_transfer_task(input(std::move(jobs)), settings());
  ASSERT_FALSE(outcome);
  // The range ends at 999 because the job declares 1000 bytes and both ends are inclusive.
  EXPECT_EQ(outcome.error(), "j1 failed after 4 retries: HTTP 404 for j1 [bytes=0-999]");
  // The slow file had finished and stays staged.
  EXPECT_EQ(fs::file_size(staging / "j2"), slow.size());
  EXPECT_EQ(fs::file_size(staging / "j0"), data.size());
}

TEST_F(TransferTask, BundleDeclaredLengthUpToTheCap) {
  const std::string data(100, 'x');
  server.route("GET", "/f", {.status = 200, .body = data});
  struct Case {
    std::size_t extra;  // announced beyond the 3-byte body
    std::string line;
  };
  // The announced length is extra plus the 3 bytes of body. 536870910 + 3 is one over the cap of
  // 536870912 and is refused by its header; 536870909 + 3 equals the cap, so reading starts and
  // then breaks off when the body ends early.
  const Case cases[] = {
      {536'870'910, "WARN orvex_ulmar_launcher_lib::transfer: Bundle trop gros (536870913 octets > cap 536870912) — fallback per-file."},
      {536'870'909, "WARN orvex_ulmar_launcher_lib::transfer: Bundle: flux interrompu — fallback per-file: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    server.route("GET", "/api/manifest/bundle", {.status = 200, .body = "abc"},
                 {.fault = {HttpsTestServer::FaultKind::longer_content_length, c.extra}});
    // Both rounds share one server, so the log is emptied to let the counts below stand for this
    // round alone.
    server.clear_requests();
    test::LogCapture capture;
    auto j = job("f", data);
    j.url = server.url("cdn.orvex.test", "/f");
    auto outcome = run_transfer_task(input({j}, "1.0 +b"), settings());
    ASSERT_TRUE(outcome) << outcome.error();
    bool seen = false;
    // Only the start is compared, since the second message goes on with the text of the stream
    // error.
    for (const auto& line : capture.lines()) seen = seen || line.starts_with(c.line);
    EXPECT_TRUE(seen) << ::testing::PrintToString(capture.lines());
    const auto bundle = server.requests_to("/api/manifest/bundle");
    ASSERT_EQ(bundle.size(), 1u);
    // The space and the plus sign are percent-encoded, as a bare "+" in a query can be read as a
    // space.
    EXPECT_EQ(bundle[0].query, "from=1.0%20%2Bb&platform=linux");
    EXPECT_EQ(bundle[0].header("User-Agent").value_or(""), "Orvex Ulmar Launcher/2.0.10");
    EXPECT_FALSE(fs::exists(staging / ".orvex-bundle.tar.gz.tmp"));
    // The file is fetched singly in both rounds, even though the first has already left "f" in the
    // staging folder.
    EXPECT_EQ(server.requests_to("/f").size(), 1u);
  }
}

TEST_F(TransferTask, BundleStreamedPastTheCapFallsBackPerFile) {
  // The headers announce no length: only the count of what streams in can stop it.
  const std::string data(100, 'x');
  server.route("GET", "/f", {.status = 200, .body = data});
  server.route("GET", "/api/manifest/bundle", {.status = 200, .body = std::string(1001, 'b')},
               {.fault = {HttpsTestServer::FaultKind::no_content_length, 0}});
  test::LogCapture capture;
  auto j = job("f", data);
  j.url = server.url("cdn.orvex.test", "/f");
  TransferSettings capped = settings();
  // A small cap lets a body of 1001 bytes go one over it, without streaming 512 MiB.
  capped.bundle_cap = 1000;
  auto outcome = run_transfer_task(input({j}, "1.0"), capped);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_THAT(capture.lines(),
              ::testing::Contains("WARN orvex_ulmar_launcher_lib::transfer: Bundle: cap 1000 octets dépassé en cours de "
                                  "flux — fallback per-file."));
  // A bundle over the cap is not asked for again.
  EXPECT_EQ(server.requests_to("/api/manifest/bundle").size(), 1u);
  EXPECT_FALSE(fs::exists(staging / ".orvex-bundle.tar.gz.tmp"));
  EXPECT_EQ(server.requests_to("/f").size(), 1u);
  EXPECT_EQ(orvex::test::read_whole_file(staging / "f"), data);
}

TEST_F(TransferTask, BundleStatusesFallBackPerFile) {
  const std::string data(100, 'x');
  server.route("GET", "/f", {.status = 200, .body = data});
  const std::pair<int, const char*> cases[] = {
      {204, "INFO orvex_ulmar_launcher_lib::transfer: Bundle 204 (delta vide) — fallback per-file."},
      {404, "INFO orvex_ulmar_launcher_lib::transfer: Bundle 404 — fallback per-file (fail-soft)."},
      {500, "WARN orvex_ulmar_launcher_lib::transfer: Bundle HTTP 500 Internal Server Error — fallback per-file (fail-soft)."},
  };
  for (const auto& [status, line] : cases) {
    SCOPED_TRACE(status);
    server.route("GET", "/api/manifest/bundle", {.status = status, .body = ""});
    test::LogCapture capture;
    auto j = job("f", data);
    j.url = server.url("cdn.orvex.test", "/f");
    // No bundle status fails the transfer; the status decides only which line is logged, and "f"
    // is then fetched by itself.
    ASSERT_TRUE(run_transfer_task(input({j}, "1.0"), settings()));
    EXPECT_THAT(capture.lines(), ::testing::Contains(line));
  }
  // No from-version: no bundle request.
  server.clear_requests();
  auto j = job("f", data);
  j.url = server.url("cdn.orvex.test", "/f");
  // A version made only of spaces counts as none. The bundle route is still set from the last
  // round, so a request would be answered and recorded.
  ASSERT_TRUE(run_transfer_task(input({j}, "  "), settings()));
  EXPECT_TRUE(server.requests_to("/api/manifest/bundle").empty());
}

}  // namespace
}  // namespace orvex::modpack_sync
