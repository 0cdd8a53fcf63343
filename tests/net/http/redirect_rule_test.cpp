#include "net/http/redirect_rule.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex::http {
namespace {

TEST(SameOrigin, ComparesSchemeHostAndPort) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"https://cdn.test/a", "https://cdn.test/b?x=1", true},
      {"https://cdn.test/a", "https://CDN.Test/a", true},
      {"HTTPS://cdn.test/a", "https://cdn.test/a", true},
      {"https://cdn.test/a", "https://cdn.test:443/a", true},
      {"http://cdn.test/a", "http://cdn.test:80/a", true},
      {"https://cdn.test:8443/a", "https://cdn.test:8443/b", true},
      {"https://user:pw@cdn.test/a", "https://cdn.test/a", true},
      {"https://cdn.test/a", "https://api.test/a", false},
      {"https://cdn.test/a", "https://cdn.test:8443/a", false},
      {"https://cdn.test:8443/a", "https://cdn.test:9443/a", false},
      {"https://cdn.test/a", "http://cdn.test/a", false},
      {"https://cdn.test:80/a", "http://cdn.test:80/a", false},
      {"https://cdn.test/a", "https://sub.cdn.test/a", false},
      {"https://cdn.test/a", "/relative", false},
      {"https://cdn.test/a", "", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} vs {}", c.a, c.b));
    EXPECT_EQ(same_origin(c.a, c.b), c.same);
    EXPECT_EQ(same_origin(c.b, c.a), c.same);
  }
}

TEST(RedirectedRequest, MethodBodyAndHeadersFollowTheStatusAndTheTarget) {
  const std::string from = "https://cdn.test/form";
  const std::string body = "payload";
  struct Case {
    long status;
    const char* method;
    std::string target;
    const char* expected_method;
    bool keeps_body;         // with Content-Type and Content-Length
    bool keeps_credentials;  // Authorization and Cookie
  };
  const std::vector<Case> cases = {
      // The status decides the method, on the same origin.
      {301, "POST", "https://cdn.test/next", "GET", false, true},
      {302, "POST", "https://cdn.test/next", "GET", false, true},
      {303, "POST", "https://cdn.test/next", "GET", false, true},
      {307, "POST", "https://cdn.test/next", "POST", true, true},
      {308, "POST", "https://cdn.test/next", "POST", true, true},
      {301, "PUT", "https://cdn.test/next", "PUT", true, true},
      {302, "PUT", "https://cdn.test/next", "PUT", true, true},
      {303, "PUT", "https://cdn.test/next", "GET", false, true},
      {303, "DELETE", "https://cdn.test/next", "GET", false, true},
      {303, "HEAD", "https://cdn.test/next", "HEAD", true, true},
      {302, "HEAD", "https://cdn.test/next", "HEAD", true, true},
      {303, "GET", "https://cdn.test/next", "GET", false, true},
      {302, "GET", "https://cdn.test/next", "GET", true, true},
      // The target decides the credentials, whatever the method does.
      {307, "POST", "https://CDN.test:443/next", "POST", true, true},
      {307, "POST", "https://api.test/next", "POST", true, false},
      {307, "POST", "https://cdn.test:8443/next", "POST", true, false},
      {307, "POST", "http://cdn.test/next", "POST", true, false},
      {307, "POST", "not a url", "POST", true, false},
      {302, "POST", "https://api.test/next", "GET", false, false},
      {303, "PUT", "https://cdn.test:8443/next", "GET", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} after {} to {}", c.status, c.method, c.target));
    HopRequest request{c.method, from,
                       HttpHeaders{{"Content-Type", "text/plain"},
                                   {"content-length", "7"},
                                   {"Authorization", "Bearer s3cret"},
                                   {"cookie", "session=1"},
                                   {"X-Trace", "t-1"}},
                       body};
    const HopRequest next = redirected_request(c.status, request, c.target);
    EXPECT_EQ(next.method, c.expected_method);
    EXPECT_EQ(next.url, c.target);
    EXPECT_EQ(next.body, c.keeps_body ? body : "");
    EXPECT_EQ(next.headers.contains("Content-Type"), c.keeps_body);
    EXPECT_EQ(next.headers.contains("Content-Length"), c.keeps_body);
    EXPECT_EQ(next.headers.contains("Authorization"), c.keeps_credentials);
    EXPECT_EQ(next.headers.contains("Cookie"), c.keeps_credentials);
    EXPECT_EQ(next.headers.get("X-Trace"), "t-1");
  }
}

}  // namespace
}  // namespace orvex::http
