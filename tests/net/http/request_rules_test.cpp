// What one request may change of its client: its redirect rule, and a stop that ends it early.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "net/http/http_client.hpp"
#include "net/http/loopback_client.hpp"
#include "support/https_server.hpp"

namespace orvex::http {
namespace {

using test::HttpsTestServer;
using testing::client_for;
using testing::get;

TEST(RequestRedirects, ARequestRuleReplacesTheClientsOwn) {
  HttpsTestServer server;
  server.route("GET", "/target", {.status = 200, .body = "arrived"});
  server.redirect("/away", server.url("api.test", "/target"));
  server.redirect_chain("/chain", 3, "/target");
  HttpClientConfig config;
  config.redirects = RedirectPolicy::follow(10);
  config.protocols = "http,https";
  auto client = client_for(server, config);

  // The client alone follows anywhere.
  ASSERT_TRUE(client->request(get(server.url("cdn.test", "/away"))));

  auto only_cdn = RedirectPolicy::checked(2, [](std::string_view url, unsigned) -> std::expected<void, std::string> {
    if (url.find("://cdn.test") != std::string_view::npos) return {};
    return std::unexpected(std::string("not on cdn"));
  });
  struct Case {
    const char* path;
    HttpErrorKind refusal;  // `other`: success
  };
  const Case cases[] = {
      {"/away", HttpErrorKind::redirect_refused},
      {"/chain", HttpErrorKind::too_many_redirects},
      {"/target", HttpErrorKind::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    server.clear_requests();
    auto request = get(server.url("cdn.test", c.path));
    request.redirects = only_cdn;
    auto response = client->request(request);
    if (c.refusal == HttpErrorKind::other) {
      ASSERT_TRUE(response) << response.error().message;
    } else {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().kind, c.refusal) << response.error().message;
      EXPECT_TRUE(server.requests_to("/target").empty());
    }
  }
}

TEST(RequestRedirects, TheHopCheckCountsTheUrlsRequestedAndSpeaksFirst) {
  HttpsTestServer server;
  server.route("GET", "/target", {.status = 200, .body = "arrived"});
  server.redirect_chain("/chain", 4, "/target");
  std::vector<unsigned> counts;
  HttpClientConfig config;
  config.redirects = RedirectPolicy::checked(3, [&](std::string_view, unsigned urls) -> std::expected<void, std::string> {
    counts.push_back(urls);
    if (urls >= 4) return std::unexpected(std::string("our own limit"));
    return {};
  });
  auto response = client_for(server, config)->request(get(server.url("cdn.test", "/chain")));
  ASSERT_FALSE(response);
  // The check's text, not the client's "Maximum (3) redirects followed".
  EXPECT_EQ(response.error().message, "our own limit");
  EXPECT_EQ(counts, (std::vector<unsigned>{1, 2, 3, 4}));
}

TEST(RequestStop, EndsAStalledRequestAndOneNotYetStarted) {
  HttpsTestServer server;
  server.route("GET", "/stall", {.status = 200, .body = std::string(1000, 'x')},
               {.fault = {HttpsTestServer::FaultKind::stall_before_headers, 0}});
  auto client = client_for(server);

  std::stop_source stop;
  auto request = get(server.url("cdn.test", "/stall"));
  request.stop = stop.get_token();
  // On a thread of its own, so that each wait here has its bound; stopping the server wakes the
  // stalled answer, so a request deaf to its stop still ends before the test leaves.
  auto ended = std::async(std::launch::async, [&] { return client->request(request); });
  if (!server.wait_for_request("/stall", std::chrono::seconds(30))) {
    stop.request_stop();
    server.stop();
    FAIL() << "the request never reached the server";
  }
  stop.request_stop();
  if (ended.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    server.stop();
    FAIL() << "the stalled request never ended after its stop";
  }
  auto response = ended.get();
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, HttpErrorKind::aborted);
  EXPECT_EQ(response.error().message, "transfer stopped");

  // Already stopped: nothing is sent.
  server.clear_requests();
  response = client->request(request);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, HttpErrorKind::aborted);
  EXPECT_TRUE(server.requests_to("/stall").empty());
}

}  // namespace
}  // namespace orvex::http
