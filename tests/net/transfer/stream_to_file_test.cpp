// The one streamed download to a file: what each way of ending leaves on disk, and what it reports.
#include "net/transfer/stream_to_file.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "net/transfer/transfer_client.hpp"
#include "support/https_server.hpp"
#include "support/temp_dir.hpp"

namespace orvex::transfer {
namespace {

using test::HttpsTestServer;
using Kind = StreamFailure::Kind;
namespace fs = std::filesystem;

TEST(StreamToFile, WhatEachEndingLeavesOnDisk) {
  HttpsTestServer server{HttpsTestServer::Options{.hosts = {"cdn.orvex.test", "evil.test"}}};
  test::TempDir dir;
  auto client = build_transfer_client(http::shared(server.test_settings()));
  ASSERT_TRUE(client) << client.error();
  const std::string body(1001, 'b');
  server.route("GET", "/announced", {.status = 200, .body = body});
  server.route("GET", "/unannounced", {.status = 200, .body = body},
               {.fault = {HttpsTestServer::FaultKind::no_content_length, 0}});
  server.route("GET", "/cut", {.status = 200, .body = body}, {.fault = {HttpsTestServer::FaultKind::truncate_body, 600}});
  server.route("GET", "/elsewhere", {.status = 302, .headers = {{"Location", server.url("evil.test", "/announced")}}});

  struct Case {
    const char* name;
    const char* path;
    std::function<void(StreamOptions&)> arrange;
    std::optional<Kind> failure;  // none: the whole body is on disk
    std::optional<std::uint64_t> announced;
    bool file_left;
  };
  const Case cases[] = {
      {"whole", "/announced", {}, std::nullopt, 1001, true},
      {"at the cap", "/unannounced", [](StreamOptions& o) { o.cap = 1001; }, std::nullopt, std::nullopt, true},
      {"announced past the cap", "/announced", [](StreamOptions& o) { o.cap = 1000; }, Kind::too_large, 1001, false},
      {"streamed past the cap", "/unannounced", [](StreamOptions& o) { o.cap = 1000; }, Kind::too_large,
       std::nullopt, false},
      // The lower cap holds only where the head says nothing of the length.
      {"announced past the unannounced cap", "/announced", [](StreamOptions& o) { o.unannounced_cap = 1000; },
       std::nullopt, 1001, true},
      {"streamed past the unannounced cap", "/unannounced", [](StreamOptions& o) { o.unannounced_cap = 1000; },
       Kind::too_large, std::nullopt, false},
      {"head refused", "/announced",
       [](StreamOptions& o) { o.check_head = [](const http::HttpResponseHead&) { return std::optional<std::string>("no"); }; },
       Kind::refused, std::nullopt, false},
      {"stopped by the progress", "/announced",
       [](StreamOptions& o) { o.on_written = [](std::uint64_t) { return std::optional<std::string>("enough"); }; },
       Kind::refused, std::nullopt, false},
      {"body cut short", "/cut", {}, Kind::transport, std::nullopt, false},
      // A range of a file other requests also fill: the file is its owner's to remove.
      {"range of a shared file cut short", "/cut", [](StreamOptions& o) { o.shared_file = true; }, Kind::transport,
       std::nullopt, true},
      {"redirect off the guard's hosts", "/elsewhere", {}, Kind::transport, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "download.tmp";
    fs::remove(file);
    StreamOptions options{.guard = transfer_guard()};
    if (c.arrange) c.arrange(options);
    auto done = stream_to_file(**client, server.url("cdn.orvex.test", c.path), file, options);
    EXPECT_EQ(fs::exists(file), c.file_left);
    if (!c.failure) {
      ASSERT_TRUE(done) << static_cast<int>(done.error().kind) << " " << done.error().transport.message;
      EXPECT_EQ(done->written, body.size());
      EXPECT_EQ(done->announced, c.announced);
      EXPECT_EQ(test::read_whole_file(file), body);
      continue;
    }
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, *c.failure);
    EXPECT_EQ(done.error().announced, c.announced);
  }
}

TEST(StreamToFile, RangesOfOneFileShareTheirCount) {
  HttpsTestServer server{HttpsTestServer::Options{.hosts = {"cdn.orvex.test"}}};
  test::TempDir dir;
  auto client = build_transfer_client(http::shared(server.test_settings()));
  ASSERT_TRUE(client) << client.error();
  server.route("GET", "/f", {.status = 200, .body = "0123456789"}, {.ranges = true});
  const fs::path file = dir / "f.tmp";
  std::atomic<std::uint64_t> counter{0};
  std::uint64_t last_total = 0;
  for (const auto& [first, last] : {std::pair{5, 9}, std::pair{0, 4}}) {
    StreamOptions options{.guard = transfer_guard(), .offset = static_cast<std::uint64_t>(first), .shared_file = true,
                          .counter = &counter};
    options.headers.add("Range", fmt::format("bytes={}-{}", first, last));
    options.on_written = [&](std::uint64_t total) {
      last_total = total;
      return std::optional<std::string>();
    };
    auto done = stream_to_file(**client, server.url("cdn.orvex.test", "/f"), file, options);
    ASSERT_TRUE(done) << done.error().transport.message;
    EXPECT_EQ(done->written, 5u);
  }
  EXPECT_EQ(last_total, 10u);
  EXPECT_EQ(test::read_whole_file(file), "0123456789");
}

}  // namespace
}  // namespace orvex::transfer
