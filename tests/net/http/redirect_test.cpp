#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http/http_client.hpp"
#include "net/http/loopback_client.hpp"
#include "support/https_server.hpp"

namespace orvex::http {

namespace {

using test::HttpsTestServer;
using testing::client_for;
using testing::client_with;
using testing::get;

// Redirects the client follows hop by hop, with no check of its caller's.
class RedirectTest : public ::testing::Test {
 protected:
  RedirectTest() { server.route("*", "/target", {.status = 200, .body = "arrived"}); }

  std::shared_ptr<HttpClient> client(unsigned max_hops, std::string protocols = "https") {
    HttpClientConfig config;
    config.redirects = RedirectPolicy::follow(max_hops);
    config.protocols = std::move(protocols);
    return client_for(server, config);
  }

  HttpsTestServer server;
};

TEST_F(RedirectTest, FollowsUpToTheLimitAndRefusesBeyond) {
  struct Case {
    unsigned hops;
    unsigned limit;
    bool arrives;
  };
  for (const Case c : std::vector<Case>{{1, 3, true}, {3, 3, true}, {4, 3, false}, {1, 0, false}}) {
    SCOPED_TRACE(fmt::format("{} hops, limit {}", c.hops, c.limit));
    server.clear_requests();
    server.redirect_chain("/chain", c.hops, "/target");
    auto response = client(c.limit)->request(get(server.url("cdn.test", "/chain")));
    if (c.arrives) {
      ASSERT_TRUE(response) << response.error().message;
      EXPECT_EQ(response->status, 200);
      EXPECT_EQ(response->body, "arrived");
      EXPECT_EQ(response->effective_url, server.url("cdn.test", "/target"));
    } else {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().kind, HttpErrorKind::too_many_redirects) << response.error().message;
      EXPECT_TRUE(server.requests_to("/target").empty());
    }
  }
}

TEST_F(RedirectTest, APlainHttpHopIsRefusedWhenOnlyHttpsIsAllowed) {
  server.redirect("/down", server.http_url("cdn.test", "/target"));
  auto response = client(5)->request(get(server.url("cdn.test", "/down")));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, HttpErrorKind::unsupported_protocol) << response.error().message;
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.failed_handshakes(), 0u);  // no plain-text request reached the port
}

TEST_F(RedirectTest, PostBecomesGetOn301To303AndStaysPostOn307And308) {
  struct Case {
    int status;
    std::string method;
    std::string body;
  };
  const std::vector<Case> cases = {
      {301, "GET", ""}, {302, "GET", ""}, {303, "GET", ""}, {307, "POST", "payload"}, {308, "POST", "payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server.clear_requests();
    server.redirect("/form", "/target", c.status);
    HttpRequest request = get(server.url("cdn.test", "/form"));
    request.method = "POST";
    request.body = "payload";
    request.headers = {{"Content-Type", "text/plain"}};
    auto response = client(3)->request(request);
    ASSERT_TRUE(response) << response.error().message;
    auto arrived = server.requests_to("/target");
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].method, c.method);
    EXPECT_EQ(arrived[0].body, c.body);
  }
}

TEST_F(RedirectTest, CredentialsStayWithTheirOrigin) {
  // The same host names on another port: another origin.
  HttpsTestServer other_port;
  other_port.route("*", "/target", {.status = 200, .body = "arrived"});
  TestSettings settings = server.test_settings();
  for (const auto& entry : other_port.resolve_entries()) settings.resolve.push_back(entry);
  HttpClientConfig config;
  config.redirects = RedirectPolicy::follow(3);
  auto both = client_with(settings, config);

  struct Case {
    const char* name;
    std::string location;
    const HttpsTestServer* reached;
    bool keeps_credentials;
  };
  const std::vector<Case> cases = {
      {"same origin", "/target", &server, true},
      {"same origin, spelled otherwise", server.url("CDN.test", "/target"), &server, true},
      {"other host", server.url("api.test", "/target"), &server, false},
      {"same host, other port", other_port.url("cdn.test", "/target"), &other_port, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clear_requests();
    other_port.clear_requests();
    server.redirect("/auth", c.location);
    HttpRequest request = get(server.url("cdn.test", "/auth"));
    request.headers = {{"Authorization", "Bearer s3cret"}, {"Cookie", "session=1"}, {"X-Trace", "t-1"}};
    auto response = both->request(request);
    ASSERT_TRUE(response) << response.error().message;
    auto arrived = c.reached->requests_to("/target");
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].header("Authorization").has_value(), c.keeps_credentials);
    EXPECT_EQ(arrived[0].header("Cookie").has_value(), c.keeps_credentials);
    EXPECT_EQ(arrived[0].header("X-Trace"), "t-1");
  }
}

TEST_F(RedirectTest, ATargetHoldingUserInformationIsNeverAsked) {
  // Whatever the policy: one without a check, and one whose check admits every host.
  const RedirectPolicy policies[] = {
      RedirectPolicy::follow(5),
      RedirectPolicy::checked(5, [](std::string_view, unsigned) -> std::expected<void, std::string> { return {}; }),
  };
  const std::string targets[] = {
      fmt::format("https://user:pass@cdn.test:{}/target", server.port()),
      fmt::format("https://user@cdn.test:{}/target", server.port()),
      fmt::format("https://@cdn.test:{}/target", server.port()),
  };
  for (const auto& policy : policies) {
    for (const auto& target : targets) {
      SCOPED_TRACE(fmt::format("{} {}", policy.check_hop ? "checked" : "follow", target));
      server.clear_requests();
      server.redirect("/to-credentials", target);
      HttpClientConfig config;
      config.redirects = policy;
      auto response = client_for(server, config)->request(get(server.url("cdn.test", "/to-credentials")));
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().kind, HttpErrorKind::redirect_refused);
      EXPECT_EQ(response.error().message, "redirect to a URL holding user information refused");
      EXPECT_TRUE(server.requests_to("/target").empty());
    }
  }
}

TEST(RedirectPolicyNone, ARedirectIsTheAnswer) {
  HttpsTestServer server;
  server.redirect("/moved", "/target", 301);
  auto response = client_for(server)->request(get(server.url("cdn.test", "/moved")));
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 301);
  EXPECT_EQ(response->headers.get("location"), "/target");
  EXPECT_TRUE(server.requests_to("/target").empty());
}

TEST(CheckedRedirects, EveryHopIsShownToTheCheckBeforeItIsRequested) {
  HttpsTestServer server;
  server.route("GET", "/target", {.status = 200, .body = "arrived"});
  server.redirect("/start", server.url("api.test", "/middle"));
  server.redirect("/middle", "/target");

  struct Case {
    const char* name;
    std::string refused;  // a URL the check turns down, or none
    std::string refused_path;
    std::vector<std::string> expected_hops;
  };
  const std::vector<Case> cases = {
      {"all allowed", "", "", {server.url("api.test", "/middle"), server.url("api.test", "/target")}},
      {"second hop refused", server.url("api.test", "/target"), "/target",
       {server.url("api.test", "/middle"), server.url("api.test", "/target")}},
      {"first hop refused", server.url("api.test", "/middle"), "/middle", {server.url("api.test", "/middle")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clear_requests();
    std::vector<std::string> hops;
    HttpClientConfig config;
    config.redirects = RedirectPolicy::checked(5, [&](std::string_view url, unsigned) -> std::expected<void, std::string> {
      hops.emplace_back(url);
      if (url == c.refused) return std::unexpected(fmt::format("host not allowed: {}", url));
      return {};
    });
    auto response = client_for(server, config)->request(get(server.url("cdn.test", "/start")));
    EXPECT_EQ(hops, c.expected_hops);
    if (c.refused.empty()) {
      ASSERT_TRUE(response) << response.error().message;
      EXPECT_EQ(response->body, "arrived");
    } else {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().kind, HttpErrorKind::redirect_refused);
      EXPECT_EQ(response.error().message, "host not allowed: " + c.refused);
      // The refused target was never asked for.
      EXPECT_TRUE(server.requests_to(c.refused_path).empty());
    }
  }
}

TEST(CheckedRedirects, TheBodyOfAHopNeverReachesTheCaller) {
  HttpsTestServer server;
  server.route("GET", "/hop", {.status = 302, .headers = {{"Location", "/end"}}, .body = "hop body"});
  server.route("GET", "/end", {.status = 200, .body = "end body"});
  HttpClientConfig config;
  config.redirects = RedirectPolicy::checked(2, {});
  std::vector<long> heads;
  std::string body;
  StreamHandler handler{
      .on_head =
          [&](const HttpResponseHead& head) {
            heads.push_back(head.status);
            return true;
          },
      .on_chunk =
          [&](std::string_view chunk) {
            body.append(chunk);
            return true;
          },
  };
  auto head = client_for(server, config)->stream(get(server.url("cdn.test", "/hop")), handler);
  ASSERT_TRUE(head) << head.error().message;
  EXPECT_EQ(heads, std::vector<long>{200});
  EXPECT_EQ(body, "end body");
  EXPECT_EQ(head->effective_url, server.url("cdn.test", "/end"));
}

}  // namespace
}  // namespace orvex::http
