// One file fetched from the loopback server: the ranges it asks for, its attempts and pauses,
// every final text, and a stop that ends even a stalled request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/platform/read_file.hpp"
#include "net/transfer/chunk_plan.hpp"
#include "net/transfer/file_download.hpp"
#include "net/transfer/transfer_client.hpp"
#include "support/https_server.hpp"
#include "support/temp_dir.hpp"
#include "support/bundle_fixture.hpp"

namespace orvex::transfer {
namespace {

using test::HttpsTestServer;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

std::string content_of(std::size_t size, char seed = 'a') {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + (i * 7 + i / 251) % 26);
  return data;
}

class FileDownload : public ::testing::Test {
 protected:
  HttpsTestServer server{HttpsTestServer::Options{.hosts = {"cdn.orvex.test", "orvx.test", "evil.test"}}};
  test::TempDir dir;
  std::mutex pauses_mutex;
  std::vector<long long> pauses;  // milliseconds asked for
  std::stop_source stop;

  FetchContext context(std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                       std::optional<http::LowSpeedLimit> low_speed = std::nullopt) {
    auto settings = server.test_settings();
    settings.timeout_override = timeout;
    settings.low_speed_override = low_speed;
    auto client = build_transfer_client(http::shared(std::move(settings)));
    EXPECT_TRUE(client) << client.error();
    return FetchContext{std::move(*client), transfer_guard(),
                        [this](std::chrono::milliseconds d, std::stop_token) {
                          std::lock_guard lock(pauses_mutex);
                          pauses.push_back(d.count());
                          return true;
                        },
                        stop.get_token()};
  }

  DownloadJob job_for(const std::string& data, std::string path = "f.bin") {
    return DownloadJob{server.url("cdn.orvex.test", "/" + path), path, bundle::test::sha256_hex(data), data.size()};
  }

  std::expected<void, std::string> fetch(const FetchContext& ctx, const DownloadJob& job) {
    auto [sender, receiver] = runtime::channel<records::TransferProgress>(1 << 20);
    return fetch_file(ctx, job, dir / job.path, sender);
  }
};

TEST_F(FileDownload, LargeFileInTheRangesOfThePlanWithTheUserAgent) {
  const std::string data = content_of(1'048'577);
  server.route("GET", "/f.bin", {.status = 200, .body = data}, {.ranges = true});
  const auto job = job_for(data);
  ASSERT_TRUE(fetch(context(), job));
  EXPECT_EQ(*platform::read_whole_file(dir / "f.bin"), data);
  EXPECT_FALSE(fs::exists(dir / "f.bin.tmp"));

  std::vector<std::string> ranges;
  for (const auto& request : server.requests_to("/f.bin")) {
    ranges.emplace_back(request.header("Range").value_or(""));
    EXPECT_EQ(request.header("User-Agent").value_or(""), "Orvex Ulmar Launcher/2.0.10");
  }
  std::sort(ranges.begin(), ranges.end());
  EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-262143", "bytes=1048576-1048576", "bytes=262144-524287",
                                              "bytes=524288-786431", "bytes=786432-1048575"}));
}

TEST_F(FileDownload, ProgressCountsEveryChunkOfTheAttempt) {
  const std::string data = content_of(2'000'000);
  server.route("GET", "/f.bin", {.status = 200, .body = data}, {.ranges = true});
  auto [sender, receiver] = runtime::channel<records::TransferProgress>(1 << 20);
  ASSERT_TRUE(fetch_file(context(), job_for(data), dir / "f.bin", sender));
  sender = runtime::Sender<records::TransferProgress>(nullptr);
  std::uint64_t highest = 0;
  while (auto message = receiver.recv()) {
    EXPECT_EQ(message->file, "f.bin");
    highest = std::max(highest, message->bytes);
  }
  EXPECT_EQ(highest, data.size());
}

TEST_F(FileDownload, AttemptsAndTheirTexts) {
  const std::string data = content_of(5000);
  struct Case {
    const char* name;
    std::function<HttpsTestServer::Response(int n)> answer;  // n counts requests from 1
    std::string sha256;                                      // empty: the data's
    std::string error_start;                                 // empty: success
    std::string error_part;
    std::vector<long long> pauses;
  };
  using Fault = HttpsTestServer::Fault;
  using Kind = HttpsTestServer::FaultKind;
  auto whole = [&](int) { return HttpsTestServer::Response{.status = 206, .body = data}; };
  const std::string other = bundle::test::sha256_hex("other");
  const Case cases[] = {
      {"503 twice then 206",
       [&](int n) { return n <= 2 ? HttpsTestServer::Response{.status = 503, .body = "busy"} : whole(n); }, "", "", "",
       {500, 1000}},
      {"first truncated then whole",
       [&](int n) {
         auto r = whole(n);
         if (n == 1) r.fault = Fault{Kind::truncate_body, 100};
         return r;
       },
       "", "", "", {500}},
      {"404", [](int) { return HttpsTestServer::Response{.status = 404, .body = "no"}; }, "",
       "f.bin failed after 4 retries: HTTP 404 for f.bin [bytes=0-4999]", "", {500, 1000, 2000}},
      {"wrong Content-Length",
       [&](int n) {
         auto r = whole(n);
         r.fault = Fault{Kind::longer_content_length, 10};
         return r;
       },
       "", "f.bin failed after 4 retries: Content-Length invalide pour f.bin [bytes=0-4999]: attendu 5000, reçu 5010",
       "", {500, 1000, 2000}},
      {"reset mid-body",
       [&](int n) {
         auto r = whole(n);
         r.fault = Fault{Kind::reset_mid_body, 1000};
         return r;
       },
       "", "f.bin failed after 4 retries: stream f.bin [bytes=0-4999]: ", "", {500, 1000, 2000}},
      {"wrong digest", whole, other, "SHA-256 invalide après 4 tentative(s): SHA256 non conforme pour ",
       "attendu " + other + ", obtenu " + bundle::test::sha256_hex(data), {500, 1000, 2000}},
      {"upper-case digest", whole, [&] {
         std::string up = bundle::test::sha256_hex(data);
         for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return up;
       }(),
       "SHA-256 invalide après 4 tentative(s): SHA256 non conforme pour ", "", {500, 1000, 2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pauses.clear();
    std::atomic<int> count{0};
    server.route("GET", "/f.bin", [&](const HttpsTestServer::Request&) { return c.answer(++count); }, {});
    auto job = job_for(data);
    if (!c.sha256.empty()) job.sha256 = c.sha256;
    fs::remove(dir / "f.bin");
    auto outcome = fetch(context(), job);
    if (c.error_start.empty()) {
      ASSERT_TRUE(outcome) << outcome.error();
      EXPECT_EQ(*platform::read_whole_file(dir / "f.bin"), data);
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_THAT(outcome.error(), StartsWith(c.error_start));
      EXPECT_THAT(outcome.error(), HasSubstr(c.error_part));
      EXPECT_FALSE(fs::exists(dir / "f.bin"));
    }
    EXPECT_FALSE(fs::exists(dir / "f.bin.tmp"));
    EXPECT_EQ(pauses, c.pauses);
  }
}

// A file fetched in one request is digested from its bytes as they are written. Cut short once or
// more, each time after other bytes than the last (another body, or the right one cut elsewhere,
// before, at or past the end of a write block, or running on past its length), and then sent whole:
// the digest of the attempt that succeeds is the one its file gives when read back, whatever the
// attempts before it left there. One worker fetches every case, its digest and write block carried
// from file to file.
TEST_F(FileDownload, ADigestTakenAsTheBodyStreamsIsTheFilesOwnAfterCutsAndRetries) {
  const std::string data = content_of(300'000);
  const std::string other = content_of(300'000, 'A');
  using Kind = HttpsTestServer::FaultKind;
  struct Cut {
    const std::string* body;
    Kind kind;
    std::size_t bytes;
  };
  struct Case {
    const char* name;
    std::vector<Cut> cuts;  // the answers before the whole one
  };
  const Case cases[] = {
      {"whole at once", {}},
      {"one byte, then whole", {{&data, Kind::truncate_body, 1}}},
      {"one write block, then whole", {{&data, Kind::truncate_body, 128 * 1024}}},
      {"all but the last byte, then whole", {{&data, Kind::truncate_body, data.size() - 1}}},
      {"another body past a block, then whole", {{&other, Kind::truncate_body, 200'000}}},
      {"another body nearly whole, the right one cut early, then whole",
       {{&other, Kind::truncate_body, 299'000}, {&data, Kind::truncate_body, 10}}},
      {"another body on past its length, then whole", {{&other, Kind::endless_chunked, 1}}},
  };
  FetchWorker worker;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<std::size_t> count{0};
    server.route(
        "GET", "/f.bin",
        [&](const HttpsTestServer::Request&) {
          const std::size_t n = count++;
          if (n < c.cuts.size()) {
            const Cut& cut = c.cuts[n];
            return HttpsTestServer::Response{
                .status = 206, .body = *cut.body, .fault = HttpsTestServer::Fault{cut.kind, cut.bytes}};
          }
          return HttpsTestServer::Response{.status = 206, .body = data};
        },
        {});
    fs::remove(dir / "f.bin");
    auto [sender, receiver] = runtime::channel<records::TransferProgress>(1 << 20);
    auto outcome = fetch_file(context(), job_for(data), Destination{dir / "f.bin"}, sender, &worker);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(count.load(), c.cuts.size() + 1);
    EXPECT_EQ(bundle::test::sha256_hex(*platform::read_whole_file(dir / "f.bin")), job_for(data).sha256);
    EXPECT_FALSE(fs::exists(dir / "f.bin.tmp"));
  }
}

TEST_F(FileDownload, RedirectsStayOnTrustedHttpsHostsAndAtMostFive) {
  const std::string data = content_of(300);
  server.route("GET", "/end", {.status = 200, .body = data}, {.ranges = true});
  server.redirect("/untrusted", server.url("evil.test", "/end"));
  server.redirect("/plain", server.http_url("orvx.test", "/end"));
  server.redirect_chain("/five", 5, server.url("orvx.test", "/end"));
  server.redirect_chain("/six", 6, server.url("orvx.test", "/end"));
  struct Case {
    const char* path;
    const char* error_part;  // empty: success
  };
  const Case cases[] = {
      {"/untrusted", "redirection de téléchargement hors des domaines autorisés"},
      {"/plain", "redirection de téléchargement hors des domaines autorisés"},
      {"/five", ""},
      {"/six", "trop de redirections pendant le téléchargement modpack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto job = job_for(data);
    job.url = server.url("cdn.orvex.test", c.path);
    fs::remove(dir / "f.bin");
    auto outcome = fetch(context(), job);
    if (std::string(c.error_part).empty()) {
      EXPECT_TRUE(outcome) << outcome.error();
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_THAT(outcome.error(), StartsWith("f.bin failed after 4 retries: GET f.bin [bytes=0-299] (attempt 4): "));
      EXPECT_THAT(outcome.error(), HasSubstr(c.error_part));
    }
  }
  // The refused hops were never asked for.
  EXPECT_EQ(server.requests_to("/end").size(), 1u);
}

TEST_F(FileDownload, EmptyFilesAndMissingDigests) {
  const std::string data = content_of(10);
  server.route("GET", "/f.bin", {.status = 200, .body = data}, {.ranges = true});
  const std::string empty_digest = bundle::test::sha256_hex("");
  struct Case {
    const char* name;
    std::uint64_t size;
    std::string sha256;
    std::string error_start;  // empty: success
    std::size_t requests;
  };
  const Case cases[] = {
      {"empty, right digest", 0, empty_digest, "", 0},
      {"empty, no digest", 0, "", "SHA-256 manquant pour f.bin — téléchargement refusé (intégrité non vérifiable).", 0},
      {"empty, other digest", 0, bundle::test::sha256_hex("x"), "SHA256 non conforme pour ", 0},
      {"no digest", 10, "", "SHA-256 manquant pour f.bin — téléchargement refusé (intégrité non vérifiable).", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.clear_requests();
    pauses.clear();
    fs::remove(dir / "f.bin");
    DownloadJob job{server.url("cdn.orvex.test", "/f.bin"), "f.bin", c.sha256, c.size};
    auto outcome = fetch(context(), job);
    if (c.error_start.empty()) {
      ASSERT_TRUE(outcome) << outcome.error();
      EXPECT_EQ(fs::file_size(dir / "f.bin"), 0u);
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_THAT(outcome.error(), StartsWith(c.error_start));
    }
    EXPECT_EQ(server.requests_to("/f.bin").size(), c.requests);
    EXPECT_TRUE(pauses.empty());
    EXPECT_FALSE(fs::exists(dir / "f.bin.tmp"));
  }
}

TEST_F(FileDownload, StallPastTheTimeOutFailsEveryAttempt) {
  const std::string data = content_of(4000);
  server.route("GET", "/f.bin", {.status = 200, .body = data},
               {.fault = {HttpsTestServer::FaultKind::stall_mid_body, 100}});
  auto outcome = fetch(context(std::chrono::milliseconds(300)), job_for(data));
  ASSERT_FALSE(outcome);
  EXPECT_THAT(outcome.error(), StartsWith("f.bin failed after 4 retries: "));
  EXPECT_THAT(outcome.error(), HasSubstr("timed out"));
  EXPECT_EQ(server.requests_to("/f.bin").size(), 4u);
}

TEST_F(FileDownload, ABodyPastItsRangeNeverReachesTheDisk) {
  using Kind = HttpsTestServer::FaultKind;
  struct Case {
    const char* name;
    std::size_t size;  // one request up to 1 MiB, four ranges of 500,000 bytes above
    Kind fault;
    std::string error_start;
    std::string error_part;
  };
  const Case cases[] = {
      {"one request, endless chunks", 1100, Kind::endless_chunked,
       "f.bin failed after 4 retries: Incomplete chunk for f.bin: wrote ", " / 1100 bytes"},
      {"one request, endless until the close", 1100, Kind::endless_unframed,
       "f.bin failed after 4 retries: Incomplete chunk for f.bin: wrote ", " / 1100 bytes"},
      {"one request, a longer length", 1100, Kind::longer_content_length,
       "f.bin failed after 4 retries: Content-Length invalide pour f.bin [bytes=0-1099]: attendu 1100, reçu 1101", ""},
      {"ranges, endless chunks", 2'000'000, Kind::endless_chunked,
       "f.bin failed after 4 retries: Incomplete chunk for f.bin: wrote ", " / 500000 bytes"},
      {"ranges, endless until the close", 2'000'000, Kind::endless_unframed,
       "f.bin failed after 4 retries: Incomplete chunk for f.bin: wrote ", " / 500000 bytes"},
      {"ranges, a longer length", 2'000'000, Kind::longer_content_length,
       "f.bin failed after 4 retries: Content-Length invalide pour f.bin [bytes=1500000-1999999]: attendu 500000, "
       "reçu 500001",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = content_of(c.size);
    const fs::path temp = dir / "f.bin.tmp";
    // Looked at before every copy of an endless body goes out: the largest the temporary file ever
    // was while the host kept sending. A body that got through would soon be far past the file.
    auto largest = std::make_shared<std::atomic<std::uint64_t>>(0);
    const std::uint64_t size = c.size;
    server.route("GET", "/f.bin",
                 {.status = 200,
                  .body = data,
                  .fault = HttpsTestServer::Fault{c.fault, 1},
                  .watch = [largest, temp, size](std::uint64_t) {
                    std::error_code ec;
                    const auto now = fs::file_size(temp, ec);
                    if (!ec && now > largest->load()) largest->store(now);
                    return largest->load() <= size;
                  }},
                 {.ranges = true});
    server.clear_requests();
    pauses.clear();
    auto outcome = fetch(context(), job_for(data));
    ASSERT_FALSE(outcome);
    EXPECT_THAT(outcome.error(), StartsWith(c.error_start));
    EXPECT_THAT(outcome.error(), HasSubstr(c.error_part));
    EXPECT_LE(largest->load(), c.size);
    EXPECT_FALSE(fs::exists(dir / "f.bin"));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(server.requests_to("/f.bin").size(), 4 * chunk_plan(c.size).size());
    EXPECT_EQ(pauses, (std::vector<long long>{500, 1000, 2000}));
  }
}

TEST_F(FileDownload, AByteASecondEndsEachAttempt) {
  // 1 KiB/s over one second against one byte a second: only the low-speed limit of the transfer
  // client can end these attempts before the (here shortened) total time-out.
  const std::string data = content_of(4000);
  server.route("GET", "/f.bin",
               {.status = 200, .body = data, .pace = HttpsTestServer::Pace{1, std::chrono::milliseconds(1000)}},
               {.ranges = true});
  auto outcome = fetch(context(std::chrono::seconds(20), http::LowSpeedLimit{1024, std::chrono::seconds(1)}),
                       job_for(data));
  ASSERT_FALSE(outcome);
  EXPECT_THAT(outcome.error(), StartsWith("f.bin failed after 4 retries: "));
  EXPECT_THAT(outcome.error(), HasSubstr("too slow"));
  EXPECT_EQ(server.requests_to("/f.bin").size(), 4u);
  EXPECT_EQ(pauses, (std::vector<long long>{500, 1000, 2000}));
  EXPECT_FALSE(fs::exists(dir / "f.bin.tmp"));
}

TEST_F(FileDownload, AStopEndsAStalledRequest) {
  // No shortened time-out: only the stop can end this request before 300 s.
  const std::string data = content_of(4000);
  server.route("GET", "/f.bin", {.status = 200, .body = data},
               {.fault = {HttpsTestServer::FaultKind::stall_mid_body, 100}});
  // On a thread of its own, so that each wait here has its bound; stopping the server wakes the
  // stalled answer, so a download deaf to its stop still ends before the test leaves.
  auto ended = std::async(std::launch::async, [&] { return fetch(context(), job_for(data)); });
  if (!server.wait_for_request("/f.bin", std::chrono::seconds(30))) {
    stop.request_stop();
    server.stop();
    FAIL() << "the download never asked for /f.bin";
  }
  stop.request_stop();
  if (ended.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    server.stop();
    FAIL() << "the stalled download never ended after its stop";
  }
  auto outcome = ended.get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "transfer stopped");
  EXPECT_EQ(server.requests_to("/f.bin").size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "f.bin.tmp"));
}

}  // namespace
}  // namespace orvex::transfer
