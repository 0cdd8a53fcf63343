#include "net/http/shared_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/http/loopback_client.hpp"
#include "net/http/test_settings.hpp"
#include "support/https_server.hpp"

namespace orvex::http {
namespace {

using test::HttpsTestServer;
using testing::get;

// A client built as http_client() builds its own, but with the loopback server's test settings and a
// shorter time-out.
class SharedClientTest : public ::testing::Test {
 protected:
  static TestSettings loopback(const HttpsTestServer& server) {
    TestSettings settings = server.test_settings();
    settings.timeout_override = std::chrono::seconds(2);
    return settings;
  }

  HttpsTestServer server;
  std::shared_ptr<HttpClient> client = make_shared_client(shared(loopback(server)));
};

TEST(SharedClientConfig, IsTheLaunchersOwn) {
  const HttpClientConfig config = shared_client_config();
  EXPECT_EQ(config.user_agent, "OrvexUlmarLauncher/2.0.10");
  EXPECT_EQ(config.total_timeout, std::chrono::seconds(15));
  EXPECT_FALSE(config.connect_timeout.has_value());
  EXPECT_FALSE(config.low_speed.has_value());
}

TEST(SharedClient, ConcurrentFirstCallersGetOneClient) {
  constexpr int callers = 6;
  std::vector<const HttpClient*> seen(callers);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < callers; ++i) threads.emplace_back([&, i] { seen[i] = http_client().get(); });
  }
  ASSERT_NE(seen[0], nullptr);
  for (int i = 0; i < callers; ++i) EXPECT_EQ(seen[i], seen[0]);
  EXPECT_EQ(http_client().get(), seen[0]);
}

TEST_F(SharedClientTest, ServesManyThreadsAndSendsTheUserAgent) {
  server.route("POST", "/api/auth/launcher-token", {.status = 200, .body = R"({"token":"t"})"});
  constexpr int callers = 6;
  std::vector<std::string> failures(callers);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < callers; ++i) {
      threads.emplace_back([&, i] {
        HttpRequest request = get(server.url("api.test", "/api/auth/launcher-token"));
        request.method = "POST";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = R"({"launcher":"x"})";
        auto response = client->request(request);
        if (!response || response->status != 200) failures[i] = response ? "status" : response.error().message;
      });
    }
  }
  for (int i = 0; i < callers; ++i) EXPECT_EQ(failures[i], "");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), std::size_t{callers});
  for (const auto& r : requests) EXPECT_EQ(r.header("User-Agent"), "OrvexUlmarLauncher/2.0.10");
}

TEST_F(SharedClientTest, AnInjectedShorterTimeOutEndsAStalledRequest) {
  server.route("GET", "/delta", {.status = 200, .body = "{}"},
                {.fault = {HttpsTestServer::FaultKind::stall_after_headers, 0}});
  auto response = client->request(get(server.url("api.test", "/delta")));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, HttpErrorKind::timeout) << response.error().message;
}

TEST_F(SharedClientTest, RefusesADowngradeToPlainHttpOnRedirect) {
  server.redirect("/moved", server.http_url("api.test", "/delta"), 307);
  auto response = client->request(get(server.url("api.test", "/moved")));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, HttpErrorKind::unsupported_protocol) << response.error().message;
}

}  // namespace
}  // namespace orvex::http
