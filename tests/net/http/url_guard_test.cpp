#include "net/http/url_guard.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http/http_client.hpp"
#include "net/http/loopback_client.hpp"
#include "orvex/build_settings.hpp"
#include "support/https_server.hpp"

namespace orvex::http {
namespace {

using test::HttpsTestServer;
using testing::client_for;
using testing::get;

// The server answers for a trusted launcher host and for one the launcher does not trust.
class UrlGuardTest : public ::testing::Test {
 protected:
  UrlGuardTest() : server(HttpsTestServer::Options{{trusted, "evil.test"}}) {
    server.route("*", "/file", {.status = 200, .body = "ok"});
    server.redirect("/to-evil", server.url("evil.test", "/file"));
    server.redirect("/to-plain", server.http_url(trusted, "/file"));
    server.redirect("/to-trusted", server.url(trusted, "/file"));
  }

  HttpRequest guarded(std::string url) {
    auto request = get(std::move(url));
    request.guard = guard_for_hosts(build::trusted_launcher_hosts);
    return request;
  }

  std::shared_ptr<HttpClient> client(RedirectPolicy redirects = RedirectPolicy::follow(5)) {
    HttpClientConfig config;
    config.redirects = std::move(redirects);
    config.protocols = "http,https";  // the guard, not the protocol list, must refuse plain http here
    return client_for(server, config);
  }

  const std::string trusted = std::string(build::trusted_launcher_hosts[0]);
  HttpsTestServer server;
};

TEST_F(UrlGuardTest, OnlyTrustedHostsAreReachedOnEveryHop) {
  struct Case {
    std::string name;
    std::string url;
    bool arrives;
    HttpErrorKind kind;
  };
  const std::vector<Case> cases = {
      {"trusted host", server.url(trusted, "/file"), true, {}},
      {"redirect to a trusted host", server.url(trusted, "/to-trusted"), true, {}},
      {"untrusted host", server.url("evil.test", "/file"), false, HttpErrorKind::url_refused},
      // A browser reads the trusted host here, libcurl would connect to evil.test.
      {"hosts read differently", fmt::format("https://{}\\@evil.test:{}/file", trusted, server.port()), false,
       HttpErrorKind::url_refused},
      {"redirect to an untrusted host", server.url(trusted, "/to-evil"), false, HttpErrorKind::redirect_refused},
      {"redirect to plain http", server.url(trusted, "/to-plain"), false, HttpErrorKind::redirect_refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clear_requests();
    auto response = client()->request(guarded(c.url));
    if (c.arrives) {
      ASSERT_TRUE(response) << response.error().message;
      EXPECT_EQ(response->body, "ok");
    } else {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().kind, c.kind) << response.error().message;
    }
    for (const auto& request : server.requests()) {
      EXPECT_NE(request.headers.get("Host").value_or("").find(trusted), std::string::npos)
          << "reached " << request.headers.get("Host").value_or("?");
    }
  }
}

}  // namespace
}  // namespace orvex::http
