// A loopback HTTPS server for tests: its certificate chains to the process test CA (or, on request,
// to nothing the client trusts), routes are scripted per test, faults are injected per route, and
// every request is recorded.
//
//   HttpsTestServer server;
//   server.route("GET", "/file", {.status = 200, .body = "abc"}, {.ranges = true});
//   auto client = http::make_http_client(config, http::shared(server.test_settings()));
//   ... (*client)->request({.url = server.url("cdn.test", "/file")}) ...
//
// HTTP/1.1 with keep-alive, one thread per connection. The destructor stops the server and joins every
// thread, stalled ones included. A server that must outlive one test is best a function-local static
// (made after OpenSSL's set-up, so stopped before OpenSSL's exit-time clean-up).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/http/http_headers.hpp"
#include "net/http/test_settings.hpp"

namespace orvex::test {

class HttpsTestServer {
 public:
  struct Request {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;
    std::string query;   // without the "?"
    http::HttpHeaders headers;
    std::string body;
    std::uint64_t connection = 0;  // which TCP connection carried it, counted from 1

    std::optional<std::string_view> header(std::string_view name) const { return headers.get(name); }
  };

  enum class FaultKind {
    none,
    truncate_body,           // announce the full length, send `bytes` of the body, close
    longer_content_length,   // announce `bytes` more than the body, send the body, close
    shorter_content_length,  // announce `bytes` fewer than the body, send all of it, close
    no_content_length,       // no length: the body ends when the connection closes
    reset_mid_body,          // send `bytes` of the body, then reset the connection (RST)
    stall_before_headers,    // send nothing until the server stops
    stall_after_headers,     // send the head, then nothing until the server stops
    stall_mid_body,          // send the head and `bytes` of the body, then nothing
    reset_before_headers,    // send nothing and reset the connection (a host that is down)
    // A body that never ends: the answer's body over and over until the client hangs up, the
    // server stops or the answer's `watch` says no.
    endless_chunked,   // in chunks, one per copy of the body
    endless_unframed,  // no length: only the close could have ended it
  };
  struct Fault {
    FaultKind kind = FaultKind::none;
    std::size_t bytes = 0;
  };

  // A body sent `bytes` at a time with a pause of `interval` after each piece (a slow link).
  struct Pace {
    std::size_t bytes = 0;
    std::chrono::milliseconds interval{0};
  };

  struct Response {
    int status = 200;
    http::HttpHeaders headers;  // Content-Length and Connection are the server's own
    std::string body;
    std::optional<Fault> fault;  // this answer's fault, in place of the route's
    std::optional<Pace> pace;
    // Before each copy of an endless body goes out, with the body bytes sent so far (a test looks at
    // what the client has made of them); false ends the body there and closes the connection.
    std::function<bool(std::uint64_t sent)> watch;
  };
  using Handler = std::function<Response(const Request&)>;

  struct RouteOptions {
    bool ranges = false;  // answer "Range: bytes=..." with 206 / 416
    Fault fault;
  };

  enum class Trust {
    trusted,      // signed by the process test CA
    other_ca,     // signed by a CA the client was not given
    self_signed,  // signed by its own key
  };

  struct Options {
    std::vector<std::string> hosts = {"localhost", "cdn.test", "api.test"};
    Trust trust = Trust::trusted;
    // Where to listen: any loopback address (127.0.0.N) and a fixed port (0 picks a free one).
    // Empty: the first of 127.0.0.2 to 127.0.0.251 whose `port` is free, from a start spread by
    // process id, for tests that need a fixed port (443, for URLs without one) while others do the
    // same at once.
    std::string bind_address = "127.0.0.1";
    std::uint16_t port = 0;
    // Offers TLS 1.1 and nothing else (TLS 1.2 and later otherwise), at OpenSSL's lowest security
    // level, without which it would not offer TLS 1.1 at all.
    bool only_tls_1_1 = false;
  };

  HttpsTestServer();
  explicit HttpsTestServer(Options options);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  // A later route for the same method and path replaces the earlier one. A GET route answers HEAD too.
  void route(std::string method, std::string path, Response response, RouteOptions options);
  void route(std::string method, std::string path, Handler handler, RouteOptions options);
  void route(std::string method, std::string path, Response response);
  void route(std::string method, std::string path, Handler handler);
  // `location` as sent: a path ("/next") or an absolute URL (url(), http_url()).
  void redirect(std::string path, std::string location, int status = 302);
  // `hops` redirects: path -> path/1 -> ... -> path/(hops-1) -> target.
  void redirect_chain(const std::string& path, unsigned hops, const std::string& target, int status = 302);

  // Answers every request that no route matches (instead of 404).
  void fallback(Handler handler);

  std::uint16_t port() const { return port_; }
  const std::string& address() const { return address_; }
  // The standard Base64 of the SHA-256 of the certificate's public key (SubjectPublicKeyInfo), the
  // form browsers take for a certificate pin.
  const std::string& spki_pin() const { return spki_pin_; }
  const std::string& ca_file() const;
  const std::vector<std::string>& hosts() const { return hosts_; }
  // "host:port:127.0.0.1" for every host name of the certificate.
  std::vector<std::string> resolve_entries() const;
  std::string url(std::string_view host, std::string_view path) const;
  // The same place with the http scheme (this port speaks only TLS).
  std::string http_url(std::string_view host, std::string_view path) const;
  // CA file and mappings for the client factory.
  http::TestSettings test_settings() const;

  std::vector<Request> requests() const;
  std::vector<Request> requests_to(std::string_view path) const;
  // Waits until a request to `path` has come; false when `limit` passed first.
  bool wait_for_request(std::string_view path, std::chrono::milliseconds limit) const;
  void clear_requests();
  // Connections whose TLS handshake failed (the client refused the certificate, say).
  std::size_t failed_handshakes() const;

  // Counts, from now on, requests whose path begins with `prefix` from their arrival to the end of
  // their answer: how many are being answered now, and the most at once.
  void track_concurrency(std::string prefix);
  std::size_t in_flight(std::string_view prefix) const;
  std::size_t peak_concurrency(std::string_view prefix) const;
  // Waits until no tracked request of `prefix` is being answered; false when `limit` passed first.
  bool wait_idle(std::string_view prefix, std::chrono::milliseconds limit) const;

  // Stops accepting, wakes stalled answers, joins every thread. The destructor calls it.
  void stop();

 private:
  struct Route {
    Handler handler;
    RouteOptions options;
  };
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void accept_loop();
  void serve(int fd, std::uint64_t id);
  void record(Request request);
  std::optional<Route> find_route(const std::string& method, const std::string& path) const;
  void wait_for_stop();
  bool wait_for_stop_for(std::chrono::milliseconds duration);  // true when the server stops
  bool stopping() const;
  void enter(const std::string& path);
  void leave(const std::string& path);

  std::vector<std::string> hosts_;
  std::uint16_t port_ = 0;
  std::string address_;
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  std::shared_ptr<void> tls_context_;  // SSL_CTX, kept opaque to spare users the OpenSSL headers

  mutable std::mutex routes_mutex_;
  std::map<std::pair<std::string, std::string>, Route> routes_;
  std::optional<Route> fallback_;
  std::string spki_pin_;

  mutable std::mutex requests_mutex_;
  mutable std::condition_variable request_came_;
  std::vector<Request> requests_;
  std::size_t failed_handshakes_ = 0;

  mutable std::mutex state_mutex_;
  std::condition_variable stop_signal_;
  bool stopping_ = false;
  std::map<std::uint64_t, int> open_fds_;  // live connections, shut down on stop
  std::list<Worker> workers_;

  struct Concurrency {
    std::size_t now = 0;
    std::size_t peak = 0;
  };
  mutable std::mutex concurrency_mutex_;
  mutable std::condition_variable concurrency_changed_;
  std::map<std::string, Concurrency, std::less<>> concurrency_;

  std::thread acceptor_;
};

}  // namespace orvex::test
