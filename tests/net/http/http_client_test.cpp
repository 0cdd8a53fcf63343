/*
 * Sends requests through the client to a TLS server on the loopback address and checks both ends:
 * the caller's result and what the server recorded. The fixture gives each of its tests a new
 * server and client; routes are set before the request that uses them, and made-up host names are
 * mapped to the server instead of being looked up. Tests about trust and closed ports build their
 * own server because they need other certificates, settings or lifetimes. Several tests send again
 * after a failure or on a reused connection, since state left behind by one transfer would show in
 * the next.
 */
#include "net/http/http_client.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/http/loopback_client.hpp"
#include "support/https_server.hpp"
#include "support/tls_certificates.hpp"

namespace orvex::http {
namespace {

using test::HttpsTestServer;
using testing::client_for;
using testing::get;
using Fault = HttpsTestServer::Fault;
using FaultKind = HttpsTestServer::FaultKind;

// 26 bytes, indexes 0 to 25; the range cases below count on that length.
const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";

class HttpClientTest : public ::testing::Test {
 protected:
  // Declared before the client, which is built from it, and so destroyed after it.
  HttpsTestServer server;
  std::shared_ptr<HttpClient> client = client_for(server, {.user_agent = "orvex-test"});
};

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyAsGiven) {
  // Replies with what it received. The method is repeated in a header because a HEAD reply has no
  // body to carry it.
  server.route("*", "/echo", [](const HttpsTestServer::Request& r) {
    return HttpsTestServer::Response{200, {{"X-Seen-Method", r.method}}, r.method + ":" + r.body};
  });
  struct Case {
    std::string method;
    std::string body;
    std::string expected_body;
  };
  const std::string big(1536 * 1024, 'x');  // big enough for curl to want "Expect: 100-continue"
  const std::vector<Case> cases = {
      {"GET", "", "GET:"},
      {"POST", R"({"a":1})", R"(POST:{"a":1})"},
      {"PUT", "data", "PUT:data"},
      {"DELETE", "", "DELETE:"},
      {"HEAD", "", ""},
      {"POST", big, "POST:" + big},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " with " + std::to_string(c.body.size()) + " bytes");
    // Starts the record afresh, so the count of one below also shows that nothing was sent twice.
    server.clear_requests();
    HttpRequest request = get(server.url("cdn.test", "/echo?x=1&y=%20"));
    request.method = c.method;
    request.body = c.body;
    request.headers = {{"Content-Type", "application/json"}, {"X-Trace", "t-1"}};

    auto response = client->request(request);
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, c.expected_body);
    EXPECT_EQ(response->headers.get("x-seen-method"), c.method);  // looked up in another case

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, c.method);
    EXPECT_EQ(seen[0].path, "/echo");
    // The query arrives as written: %20 is neither decoded nor escaped again.
    EXPECT_EQ(seen[0].query, "x=1&y=%20");
    EXPECT_EQ(seen[0].body, c.body);
    EXPECT_EQ(seen[0].header("X-Trace"), "t-1");
    EXPECT_EQ(seen[0].header("User-Agent"), "orvex-test");
    // That header would make the client hold the body back until the server sent an interim reply.
    EXPECT_FALSE(seen[0].header("Expect").has_value());
  }
}

// A status such as 404 or 503 is an answer from the server; the error side is kept for exchanges
// that did not complete.
TEST_F(HttpClientTest, StatusesAreResponsesNotErrors) {
  for (int status : {204, 404, 429, 500, 503}) {
    // A 204 carries no body, hence the empty text. Each pass replaces the route for the same path.
    server.route("GET", "/status", {.status = status, .body = status == 204 ? "" : "nope"});
    auto response = client->request(get(server.url("api.test", "/status")));
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->status, status);
  }
}

TEST_F(HttpClientTest, StreamHandsOverTheHeadFirstThenTheBodyInPieces) {
  std::string big(4 * 1024 * 1024, '\0');
  // The first term repeats after 256 bytes and the second moves the pattern by one in each 4 KiB
  // block, so shifted bytes or swapped neighbouring blocks show in the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  server.route("GET", "/big", {.status = 200, .headers = {{"ETag", "\"v1\""}}, .body = big});

  int heads = 0;
  std::size_t chunks = 0;
  std::string received;
  StreamHandler handler{
      .on_head =
          [&](const HttpResponseHead& head) {
            ++heads;
            // Fails if a piece of the body arrived before the head.
            EXPECT_TRUE(received.empty());
            EXPECT_EQ(head.status, 200);
            EXPECT_EQ(head.headers.get("etag"), "\"v1\"");
            EXPECT_EQ(head.headers.get("Content-Length"), std::to_string(big.size()));
            return true;
          },
      .on_chunk =
          [&](std::string_view chunk) {
            ++chunks;
            received.append(chunk);
            return true;
          },
  };
  auto head = client->stream(get(server.url("cdn.test", "/big")), handler);
  ASSERT_TRUE(head) << head.error().message;
  EXPECT_EQ(heads, 1);
  // A single piece would mean the 4 MiB had been gathered first.
  EXPECT_GT(chunks, 1u);
  // A plain comparison, because EXPECT_EQ would print both 4 MiB strings on failure.
  EXPECT_TRUE(received == big);
}

// Returning false from either callback ends the transfer, and the caller sees it as "aborted",
// apart from network faults.
TEST_F(HttpClientTest, StreamStopsWhenTheCallerSaysSo) {
  server.route("GET", "/big", {.status = 200, .body = std::string(2 * 1024 * 1024, 'z')});
  struct Case {
    const char* name;
    bool accept_head;
    std::size_t accept_bytes;
  };
  for (const Case& c : std::vector<Case>{{"refused head", false, 0}, {"refused body", true, 64 * 1024}}) {
    SCOPED_TRACE(c.name);
    std::size_t got = 0;
    StreamHandler handler{
        .on_head = [&](const HttpResponseHead&) { return c.accept_head; },
        .on_chunk =
            [&](std::string_view chunk) {
              got += chunk.size();
              // The piece that reaches 64 KiB is still counted before the stop, so the total may
              // pass the limit by part of a piece.
              return got < c.accept_bytes;
            },
    };
    auto head = client->stream(get(server.url("cdn.test", "/big")), handler);
    ASSERT_FALSE(head);
    EXPECT_EQ(head.error().kind, HttpErrorKind::aborted);
    // Less than the full 2 MiB shows that the transfer was cut short, not read to the end and then
    // reported as aborted.
    EXPECT_LT(got, 2u * 1024 * 1024);
  }
  // The client is still usable after an aborted transfer.
  auto again = client->request(get(server.url("cdn.test", "/big")));
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(again->body.size(), 2u * 1024 * 1024);
}

// Curl is C code that an exception must not unwind through, so the client has to hold it until
// curl has returned and then throw it to the caller.
TEST_F(HttpClientTest, AnExceptionFromTheCallbackReachesTheCallerNotCurl) {
  server.route("GET", "/big", {.status = 200, .body = std::string(1024 * 1024, 'z')});
  // on_head is left empty, so the client has to manage without it.
  StreamHandler handler{.on_head = {}, .on_chunk = [](std::string_view) -> bool { throw std::runtime_error("disk full"); }};
  EXPECT_THROW(
      {
        try {
          (void)client->stream(get(server.url("cdn.test", "/big")), handler);
        } catch (const std::runtime_error& e) {
          // The text is checked here and the exception thrown again, so the outer macro can check
          // its type.
          EXPECT_STREQ(e.what(), "disk full");
          throw;
        }
      },
      std::runtime_error);
  // The interrupted transfer must not spoil the client for the next request.
  EXPECT_TRUE(client->request(get(server.url("cdn.test", "/big"))));
}

// Both ends of a range are inclusive, so 2 to 5 is four bytes, "cdef". An absent end means up to
// the last byte.
TEST_F(HttpClientTest, RangesAnswerPartOfTheBody) {
  server.route("GET", "/file", {.status = 200, .body = alphabet}, {.ranges = true});
  struct Case {
    ByteRange range;
    long status;
    std::string body;
    std::string content_range;
  };
  // An end past the body is cut to 25. A start at 26 lies just outside, and the resulting 416 is
  // still a response, with the full length in its header.
  const std::vector<Case> cases = {
      {{2, 5}, 206, "cdef", "bytes 2-5/26"},
      {{20, std::nullopt}, 206, "uvwxyz", "bytes 20-25/26"},
      {{3, 100}, 206, alphabet.substr(3), "bytes 3-25/26"},
      {{25, 25}, 206, "z", "bytes 25-25/26"},
      {{26, std::nullopt}, 416, "", "bytes */26"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content_range);
    HttpRequest request = get(server.url("cdn.test", "/file"));
    request.range = c.range;
    auto response = client->request(request);
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->body, c.body);
    EXPECT_EQ(response->headers.get("Content-Range"), c.content_range);
  }
}

// The announced length decides whether a body is complete. Too few bytes is a transfer error;
// bytes beyond the announced length are not seen.
TEST_F(HttpClientTest, BrokenResponsesAsTheClientSeesThem) {
  const std::string body(64 * 1024, 'b');
  struct Case {
    const char* name;
    Fault fault;
    bool ok;
    std::size_t body_bytes;  // when ok
    HttpErrorKind kind;      // when not
  };
  // With a length 24 too small the client takes 65,536 - 24 = 65,512 bytes and is satisfied. With
  // no length the end of the connection marks the end of the body, so the whole of it counts.
  const std::vector<Case> cases = {
      {"truncated body", {FaultKind::truncate_body, 1000}, false, 0, HttpErrorKind::transfer},
      {"length larger than body", {FaultKind::longer_content_length, 10}, false, 0, HttpErrorKind::transfer},
      {"length smaller than body", {FaultKind::shorter_content_length, 24}, true, body.size() - 24, {}},
      {"close-delimited body", {FaultKind::no_content_length, 0}, true, body.size(), {}},
      {"reset mid-body", {FaultKind::reset_mid_body, 1000}, false, 0, HttpErrorKind::transfer},
      {"reset before the body", {FaultKind::reset_mid_body, 0}, false, 0, HttpErrorKind::transfer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("GET", "/faulty", {.status = 200, .body = body}, {.fault = c.fault});
    auto response = client->request(get(server.url("cdn.test", "/faulty")));
    if (c.ok) {
      ASSERT_TRUE(response) << response.error().message;
      // The bytes that do arrive must be the true beginning of the body.
      EXPECT_EQ(response->body, body.substr(0, c.body_bytes));
    } else {
      ASSERT_FALSE(response) << "got status " << response->status;
      EXPECT_EQ(response.error().kind, c.kind) << response.error().message;
      EXPECT_FALSE(response.error().message.empty());
    }
  }
}

// The limit covers the whole exchange: a server that goes quiet after the headers or halfway
// through the body is caught just like one that does not answer.
TEST_F(HttpClientTest, ARequestTimeOutEndsAStall) {
  for (FaultKind stall : {FaultKind::stall_before_headers, FaultKind::stall_after_headers, FaultKind::stall_mid_body}) {
    server.route("GET", "/stall", {.status = 200, .body = alphabet}, {.fault = {stall, 5}});
    HttpRequest request = get(server.url("cdn.test", "/stall"));
    request.timeout = std::chrono::milliseconds(300);
    auto response = client->request(request);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpErrorKind::timeout) << response.error().message;
  }
}

// The third case has a certificate from an accepted CA that does not name the host, so the name
// check alone can refuse it.
TEST(HttpClientTrust, RefusesServersItCannotVerify) {
  struct Case {
    const char* name;
    HttpsTestServer::Trust trust;
    const char* host;  // mapped to the server, named by its certificate or not
  };
  const std::vector<Case> cases = {
      {"signed by another CA", HttpsTestServer::Trust::other_ca, "cdn.test"},
      {"self-signed", HttpsTestServer::Trust::self_signed, "cdn.test"},
      {"trusted CA, wrong name", HttpsTestServer::Trust::trusted, "elsewhere.test"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The certificate names these two hosts; elsewhere.test is left out on purpose.
    HttpsTestServer server({.hosts = {"localhost", "cdn.test"}, .trust = c.trust});
    server.route("GET", "/secret", {.status = 200, .body = "secret"});
    TestSettings settings;
    settings.ca_file = server.ca_file();
    // A host:port:address entry sends the name to the loopback address without a lookup. The
    // connection therefore succeeds, and what fails is verification.
    settings.resolve = {fmt::format("{}:{}:127.0.0.1", c.host, server.port())};
    auto client = make_http_client({}, shared(settings));
    ASSERT_TRUE(client) << client.error();

    auto response = (*client)->request(get(server.url(c.host, "/secret")));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpErrorKind::tls) << response.error().message;
    // The refusal comes during the handshake, before the request or its path is sent.
    EXPECT_TRUE(server.requests().empty());
  }
}

// Sets environment values for its lifetime and puts the old ones back.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(std::vector<std::pair<std::string, std::string>> values) {
    for (auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      // The old value is saved before it is overwritten. An empty optional marks a variable that
      // was not set, which differs from one set to an empty string.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  // Variables that did not exist before are removed, not left behind empty.
  ~ScopedEnvironment() {
    for (const auto& [name, old] : saved_) {
      if (old) {
        ::setenv(name.c_str(), old->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  // A copy would restore the same values a second time, at the wrong moment.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(HttpClientTrust, OnlyTestSettingsAddATrustedCa) {
  // Set before the server and its threads exist, put back after they are gone.
  const std::string& ca = test::process_test_ca_file();
  // Both variables are common ways to add a CA for TLS libraries and tools. They name the CA that
  // would make this server acceptable, so a client that listened to them would succeed.
  ScopedEnvironment environment({{"SSL_CERT_FILE", ca}, {"CURL_CA_BUNDLE", ca}});
  HttpsTestServer server;
  server.route("GET", "/secret", {.status = 200, .body = "secret"});
  TestSettings settings = server.test_settings();
  // Drops the CA but keeps the name mapping; without the mapping the request would fail to connect
  // and show nothing about trust.
  settings.ca_file.reset();

  auto response = testing::client_with(settings)->request(get(server.url("cdn.test", "/secret")));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, HttpErrorKind::tls) << response.error().message;
  EXPECT_TRUE(server.requests().empty());
}

// The client and URL outlive the server, whose port is closed when the inner block ends. The
// mapping stays in the client, so the name still resolves and the failure is the refused
// connection.
TEST(HttpClientConnect, ANameMappedToAClosedPortIsAConnectError) {
  std::string url;
  std::shared_ptr<HttpClient> client;
  {
    HttpsTestServer server;
    client = client_for(server);
    url = server.url("cdn.test", "/gone");
  }
  auto response = client->request(get(url));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, HttpErrorKind::connect) << response.error().message;
}

TEST_F(HttpClientTest, OnlyAllowedSchemesAreRequested) {
  // A plain http address on the same server, so there would be something to reach if the client
  // tried.
  auto response = client->request(get(server.http_url("cdn.test", "/plain")));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, HttpErrorKind::unsupported_protocol) << response.error().message;
  EXPECT_EQ(server.failed_handshakes(), 0u);  // nothing went out
}

// Eight threads send 20 requests each through one client, 160 in total. The test checks that
// replies are not mixed up between threads and that connections are reused.
TEST_F(HttpClientTest, OneClientServesManyThreadsAndReusesConnections) {
  server.route("GET", "/n", [](const HttpsTestServer::Request& r) {
    return HttpsTestServer::Response{200, {}, "n=" + r.query};
  });
  constexpr int threads = 8;
  constexpr int per_thread = 20;
  // One slot per thread, so the threads write to separate strings and need no lock.
  std::vector<std::string> failures(threads);
  {
    // Leaving this block joins the threads, so the results are read after the last of them has
    // finished.
    std::vector<std::jthread> pool;
    for (int t = 0; t < threads; ++t) {
      // t is captured by value because the loop changes it while the threads run.
      pool.emplace_back([&, t] {
        for (int i = 0; i < per_thread; ++i) {
          // Unique to this thread and pass, so a reply meant for another request is recognised.
          const std::string query = fmt::format("{}-{}", t, i);
          // Odd threads use one host and even threads the other, so connections to two names are
          // in play together.
          auto response = client->request(get(server.url(t % 2 ? "cdn.test" : "api.test", "/n?" + query)));
          if (!response || response->body != "n=" + query) {
            failures[t] = response ? "wrong body " + response->body : response.error().message;
            return;
          }
        }
      });
    }
  }
  for (const auto& failure : failures) EXPECT_EQ(failure, "");

  // Connections are kept: many requests, few connections.
  std::set<std::uint64_t> connections;
  for (const auto& r : server.requests()) connections.insert(r.connection);
  EXPECT_EQ(server.requests().size(), std::size_t{threads * per_thread});
  // At most 16 connections for 160 requests, a generous limit that still fails if each request
  // opens its own.
  EXPECT_LE(connections.size(), std::size_t{threads * 2});
}

TEST_F(HttpClientTest, SequentialRequestsShareOneConnection) {
  server.route("GET", "/a", {.status = 200, .body = "a"});
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(client->request(get(server.url("cdn.test", "/a"))));
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 5u);
  // The same connection number throughout means the first connection was kept open and used again.
  for (const auto& r : seen) EXPECT_EQ(r.connection, seen.front().connection);
}

// Requests one after another on one client, so on the one handle its pool keeps (and its
// connection): each gets exactly what it asks for, nothing an earlier one set (a range, a header, a
// method, a body, a stop check) and nothing a later one will.
TEST_F(HttpClientTest, EachRequestOnAKeptHandleGetsOnlyItsOwnOptions) {
  server.route("*", "/echo", [](const HttpsTestServer::Request& r) {
    return HttpsTestServer::Response{200, {{"X-Seen-Method", r.method}}, r.method + ":" + r.body};
  });
  server.route("GET", "/file", {.status = 200, .body = alphabet}, {.ranges = true});
  // No stop is requested; the steps that use it merely attach a token.
  std::stop_source stop;
  struct Step {
    const char* name;
    std::string method;
    std::string path;
    std::optional<ByteRange> range;
    HttpHeaders headers;
    std::string body;
    bool stoppable;
    std::string expected_body;
  };
  // The order matters, since each step follows one that set something else. If the range of the
  // first step stayed, the plain GET would return "cdef" instead of 26 letters; if HEAD stayed,
  // the next GET would have no body; if the posted text stayed, the last echo would not be a bare
  // "GET:".
  const std::vector<Step> steps = {
      {"ranged GET with a header", "GET", "/file", ByteRange{2, 5}, {{"X-One", "1"}}, "", false, "cdef"},
      {"plain GET", "GET", "/file", std::nullopt, {}, "", false, alphabet},
      {"GET with a stop check", "GET", "/file", ByteRange{25, 25}, {}, "", true, "z"},
      {"GET again", "GET", "/file", std::nullopt, {{"X-Two", "2"}}, "", false, alphabet},
      {"HEAD", "HEAD", "/echo", std::nullopt, {}, "", false, ""},
      {"GET after HEAD", "GET", "/echo", std::nullopt, {}, "", false, "GET:"},
      {"POST", "POST", "/echo", std::nullopt, {{"X-One", "1"}}, "posted", false, "POST:posted"},
      {"GET after POST", "GET", "/echo", std::nullopt, {}, "", true, "GET:"},
      {"ranged GET last", "GET", "/file", ByteRange{20, std::nullopt}, {}, "", false, "uvwxyz"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    server.clear_requests();
    HttpRequest request = get(server.url("cdn.test", step.path));
    request.method = step.method;
    request.range = step.range;
    request.headers = step.headers;
    request.body = step.body;
    // Steps without this keep the request's default stop value.
    if (step.stoppable) request.stop = stop.get_token();
    auto response = client->request(request);
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->body, step.expected_body);
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, step.method);
    EXPECT_EQ(seen[0].body, step.body);
    // Presence is enough here, as the expected body already proves which range was sent.
    EXPECT_EQ(seen[0].header("Range").has_value(), step.range.has_value());
    for (const char* name : {"X-One", "X-Two"}) {
      // Compares optional values, so one line covers both a header that must arrive and one that
      // must be absent.
      EXPECT_EQ(seen[0].header(name), step.headers.get(name)) << name;
    }
  }
}

// The ceiling is the buffered reply's own: a stream on the handle a refused request left behind
// reads the whole body, and the next buffered request is held to the ceiling again.
TEST_F(HttpClientTest, AKeptHandleCarriesNoCeilingIntoAStream) {
  server.route("GET", "/file", {.status = 200, .body = alphabet});
  // The limit of 10 is below the 26 bytes of the body, so a buffered request must be refused.
  const auto small = client_for(server, {.user_agent = "orvex-test", .max_body_bytes = 10});
  // The second round is the one that shows the limit is back in force after a stream has used the
  // client.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto refused = small->request(get(server.url("cdn.test", "/file")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "reply body over 10 bytes");
    std::string received;
    StreamHandler handler{.on_head = [](const HttpResponseHead&) { return true; },
                          .on_chunk =
                              [&](std::string_view chunk) {
                                received.append(chunk);
                                return true;
                              }};
    auto head = small->stream(get(server.url("cdn.test", "/file")), handler);
    ASSERT_TRUE(head) << head.error().message;
    // All 26 bytes arrive, although the same client has just refused them in buffered form.
    EXPECT_EQ(received, alphabet);
  }
}

}  // namespace
}  // namespace orvex::http
