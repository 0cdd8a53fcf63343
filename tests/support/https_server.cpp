/*
 * Serves HTTP/1.x over TLS on a loopback address, for tests that need real sockets and
 * deliberately broken answers. The constructor makes a certificate, binds and starts an acceptor
 * thread, which gives each connection a worker thread. A worker does the handshake, then for each
 * request reads and records it, looks up a route, runs its handler and writes the answer, bent by
 * whatever fault was chosen. Separate mutexes guard connection state, routes, recorded requests
 * and concurrency counts. stop() wakes all blocked threads and joins them before it closes the
 * listener.
 */
#include "support/https_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <stdexcept>

#include "base/codec/base64.hpp"
#include "base/text/ascii.hpp"
#include "net/http/curl_handles.hpp"
#include "support/tls_certificates.hpp"

namespace orvex::test {

namespace {

// OpenSSL set up as the launcher's own main does it, before any test makes a key or a server: the
// code under test leaves pool threads behind that end while the test binary exits.
[[maybe_unused]] const bool tls_kept_at_exit = (http::keep_tls_library_at_exit(), true);

// Hashes the DER form of the public key alone, not the whole certificate, so a new certificate for
// the same key keeps the same pin.
std::string spki_pin_of(X509* certificate) {
  unsigned char* der = nullptr;
  // A null `der` makes OpenSSL allocate the buffer, which is why it is freed with OPENSSL_free
  // below.
  const int length = i2d_PUBKEY(X509_get0_pubkey(certificate), &der);
  if (length <= 0) throw std::runtime_error("test server: cannot encode the public key");
  std::uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(der, std::size_t(length), digest);
  OPENSSL_free(der);
  return codec::encode_base64(std::span<const std::uint8_t>(digest, sizeof digest));
}

// Bounds the wait for a terminator in read_head() and read_line(). It is tested before each
// further read, so the buffer can pass it by up to one 16 KiB chunk; bodies are not held to it.
constexpr std::size_t max_head_bytes = 64 * 1024;

struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslPtr = std::unique_ptr<SSL, SslDeleter>;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

template <class N>
std::optional<N> parse_number(std::string_view text, int base = 10) {
  N value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be the number: "12x", an empty string, a leading space and a value too
  // large for N all give nothing, so callers trim first.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string_view reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Buffered reads and whole writes over one TLS connection.
class Wire {
 public:
  // Borrows the SSL object, which must outlive the Wire. One Wire has to serve the whole
  // connection, because its buffer may already hold the start of the body or of the next request.
  explicit Wire(SSL* ssl) : ssl_(ssl) {}

  // The request head up to its blank line, or nothing at end of stream or when too large.
  std::optional<std::string> read_head() {
    for (;;) {
      // The head keeps its final blank line, which parse_head() relies on; bytes after it stay
      // buffered.
      if (auto end = buffer_.find("\r\n\r\n"); end != std::string::npos) {
        std::string head = buffer_.substr(0, end + 4);
        buffer_.erase(0, end + 4);
        return head;
      }
      if (buffer_.size() > max_head_bytes || !fill()) return std::nullopt;
    }
  }

  // Takes buffered bytes first and reads more only when they fall short. A count of 0 gives an
  // empty string, which differs from the empty optional for a stream that ended early.
  std::optional<std::string> read_exact(std::size_t count) {
    while (buffer_.size() < count) {
      if (!fill()) return std::nullopt;
    }
    std::string out = buffer_.substr(0, count);
    buffer_.erase(0, count);
    return out;
  }

  // Returns the line without its CRLF, so an empty string means a blank line and an empty optional
  // means the end of the stream or a line that is too long.
  std::optional<std::string> read_line() {
    for (;;) {
      if (auto end = buffer_.find("\r\n"); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return line;
      }
      if (buffer_.size() > max_head_bytes || !fill()) return std::nullopt;
    }
  }

  bool write(std::string_view data) {
    while (!data.empty()) {
      // SSL_write takes an int length, so a large body goes out in pieces of at most 1 MiB.
      const int chunk = static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20));
      const int sent = SSL_write(ssl_, data.data(), chunk);
      if (sent <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

 private:
  bool fill() {
    char chunk[16 * 1024];
    const int got = SSL_read(ssl_, chunk, sizeof chunk);
    // Covers an orderly close, an error and the shutdown() made by stop(); callers treat them
    // alike, as the end of input.
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  SSL* ssl_;
  std::string buffer_;
};

// How a connection ends after an answer.
enum class After { keep_open, close, reset };

// Splits "GET /a?b=1 HTTP/1.1" into method "GET", target "/a?b=1", path "/a" and query "b=1".
// False makes serve() answer 400 and end the connection.
bool parse_head(std::string_view head, HttpsTestServer::Request& request) {
  auto line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  auto first_space = line.find(' ');
  auto second_space = line.find(' ', first_space + 1);
  if (first_space == std::string_view::npos || second_space == std::string_view::npos) return false;
  request.method = std::string(line.substr(0, first_space));
  request.target = std::string(line.substr(first_space + 1, second_space - first_space - 1));
  if (!line.substr(second_space + 1).starts_with("HTTP/1.")) return false;
  auto question = request.target.find('?');
  request.path = request.target.substr(0, question);
  request.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);

  // The CRLF is known to be there, since read_head() returns only heads that end in a blank line.
  std::string_view rest = head.substr(line_end + 2);
  while (!rest.empty()) {
    auto end = rest.find("\r\n");
    std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    if (field.empty()) break;
    auto colon = field.find(':');
    if (colon == std::string_view::npos) return false;
    request.headers.add(std::string(trim(field.substr(0, colon))), std::string(trim(field.substr(colon + 1))));
  }
  return true;
}

// Looks through each header of that name and each comma-separated part of it, ignoring case:
// "Connection: TE, Close" contains the token "close".
bool header_has_token(const http::HttpHeaders& headers, std::string_view name, std::string_view token) {
  for (auto value : headers.get_all(name)) {
    while (!value.empty()) {
      auto comma = value.find(',');
      if (text::equals_ascii_ignore_case(trim(value.substr(0, comma)), token)) return true;
      value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
    }
  }
  return false;
}

std::optional<std::string> read_body(Wire& wire, const HttpsTestServer::Request& request) {
  // Chunked framing is looked at first, so a Content-Length sent beside it is ignored.
  if (header_has_token(request.headers, "Transfer-Encoding", "chunked")) {
    std::string body;
    for (;;) {
      auto size_line = wire.read_line();
      if (!size_line) return std::nullopt;
      // The size is hexadecimal and ends at an optional extension: "1a;x=1" means 26 bytes.
      auto size = parse_number<std::size_t>(trim(std::string_view(*size_line).substr(0, size_line->find(';'))), 16);
      if (!size) return std::nullopt;
      if (*size == 0) {
        // Trailers, up to the blank line.
        for (;;) {
          auto trailer = wire.read_line();
          if (!trailer) return std::nullopt;
          if (trailer->empty()) return body;
        }
      }
      // The two extra bytes are the CRLF that closes each chunk. They are consumed here but not
      // appended; otherwise the next size line would read as blank.
      auto data = wire.read_exact(*size + 2);
      if (!data) return std::nullopt;
      body.append(*data, 0, *size);
    }
  }
  auto length = request.headers.get("Content-Length");
  // Without either header the request has no body. Waiting for more input instead would hang on a
  // client that keeps the connection open.
  if (!length) return std::string();
  auto size = parse_number<std::size_t>(trim(*length));
  // A length that is no number leaves the end of the request unknown, so the connection is
  // dropped.
  if (!size) return std::nullopt;
  return wire.read_exact(*size);
}

struct RangeAnswer {
  int status;
  std::string body;
  std::string content_range;
};

// A single "bytes=" range over `body`; nothing when the header is not one we honour (the full body goes out).
std::optional<RangeAnswer> answer_range(std::string_view header, const std::string& body) {
  header = trim(header);
  if (!header.starts_with("bytes=")) return std::nullopt;
  std::string_view byte_ranges = trim(header.substr(6));
  // Several ranges would need a multipart answer, so they count as not honoured and the full body
  // is sent.
  if (byte_ranges.find(',') != std::string_view::npos) return std::nullopt;
  auto dash = byte_ranges.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view first_text = trim(byte_ranges.substr(0, dash));
  std::string_view last_text = trim(byte_ranges.substr(dash + 1));
  const std::uint64_t size = body.size();
  const RangeAnswer unsatisfiable{416, "", fmt::format("bytes */{}", size)};

  std::uint64_t first = 0;
  std::uint64_t last = 0;
  // A suffix range counts from the end: "bytes=-4" on a 10-byte body gives first 6 and last 9, and
  // a suffix longer than the body gives all of it.
  if (first_text.empty()) {
    auto suffix = parse_number<std::uint64_t>(last_text);
    if (!suffix) return std::nullopt;
    // Must come before size - 1 is computed, which would wrap around on an empty body.
    if (*suffix == 0 || size == 0) return unsatisfiable;
    first = *suffix >= size ? 0 : size - *suffix;
    last = size - 1;
  } else {
    auto from = parse_number<std::uint64_t>(first_text);
    if (!from) return std::nullopt;
    // "2-" leaves the end open; the largest value stands in for it and is cut to the last byte
    // below.
    std::optional<std::uint64_t> to = last_text.empty() ? std::optional<std::uint64_t>(UINT64_MAX)
                                                        : parse_number<std::uint64_t>(last_text);
    // A reversed range such as "5-2" is ignored, whereas one that starts past the end is answered
    // with 416.
    if (!to || *to < *from) return std::nullopt;
    if (*from >= size) return unsatisfiable;
    first = *from;
    last = std::min(*to, size - 1);
  }
  // Both ends are inclusive, hence the + 1: "bytes=2-5" of 10 bytes gives 4 bytes and "bytes
  // 2-5/10".
  return RangeAnswer{206, body.substr(first, last - first + 1), fmt::format("bytes {}-{}/{}", first, last, size)};
}

// A listening socket on `address`:`port`, or -1 when that place is taken. Anything but a loopback
// address is refused outright.
int listen_on(const std::string& address, std::uint16_t port) {
  sockaddr_in place{};
  place.sin_family = AF_INET;
  // Takes numeric IPv4 addresses only; a host name fails in inet_pton. The top byte must be 127,
  // so the server cannot be reached from other machines.
  if (::inet_pton(AF_INET, address.c_str(), &place.sin_addr) != 1 || (ntohl(place.sin_addr.s_addr) >> 24) != 127) {
    throw std::runtime_error("test server: not a loopback address: " + address);
  }
  place.sin_port = htons(port);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("test server: socket failed");
  // Lets a server take a port again while connections of an earlier one are still in TIME_WAIT.
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // Any failure to bind or listen is reported as -1, so the constructor's search can go on to the
  // next address.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&place), sizeof place) != 0 || ::listen(fd, 128) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

HttpsTestServer::HttpsTestServer() : HttpsTestServer(Options{}) {}

// Moves the hosts out of `options`, so later code must use hosts_. A failure throws, and no thread
// is running until the last line.
HttpsTestServer::HttpsTestServer(Options options) : hosts_(std::move(options.hosts)) {
  // A client that hangs up mid-answer must not kill the test process with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  (void)process_test_ca_file();

  TlsIdentity identity;
  // Picks who vouches for the certificate: the process-wide test CA, a new CA made for this server
  // alone, or the certificate itself.
  switch (options.trust) {
    case Trust::trusted: identity = make_server_certificate(process_test_ca(), hosts_); break;
    case Trust::other_ca: identity = make_server_certificate(make_test_ca("Orvex Untrusted Test CA"), hosts_); break;
    case Trust::self_signed: identity = make_self_signed_server_certificate(hosts_); break;
  }

  std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  if (context && options.only_tls_1_1) {
    // At higher security levels OpenSSL can refuse TLS 1.1, so the level is lowered along with the
    // maximum. The minimum set below then pins the server to that one version.
    SSL_CTX_set_security_level(context.get(), 0);
    if (SSL_CTX_set_max_proto_version(context.get(), TLS1_1_VERSION) != 1) context.reset();
  }
  if (!context ||
      SSL_CTX_set_min_proto_version(context.get(), options.only_tls_1_1 ? TLS1_1_VERSION : TLS1_2_VERSION) != 1 ||
      SSL_CTX_use_certificate(context.get(), identity.certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context.get(), identity.key.get()) != 1 ||
      SSL_CTX_check_private_key(context.get()) != 1) {
    throw std::runtime_error("test server: cannot set up TLS");
  }
  tls_context_ = context;
  spki_pin_ = spki_pin_of(identity.certificate.get());

  if (options.bind_address.empty()) {
    // The spread keeps tests that start together off each other's first choice; the walk finds a
    // free one when they meet anyway.
    const int first = int((::getpid() * 7 + 131) % 250);
    for (int i = 0; i < 250 && listen_fd_ < 0; ++i) {
      address_ = fmt::format("127.0.0.{}", 2 + (first + i) % 250);
      listen_fd_ = listen_on(address_, options.port);
    }
  } else {
    address_ = options.bind_address;
    listen_fd_ = listen_on(address_, options.port);
  }
  // The pipe is made only if listening worked. The destructor does not run after a throw from
  // here, so the listener has to be closed by hand.
  if (listen_fd_ < 0 || ::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    if (listen_fd_ >= 0) ::close(listen_fd_);
    throw std::runtime_error(fmt::format("test server: cannot listen on {}:{}",
                                         options.bind_address.empty() ? "any loopback address" : address_,
                                         options.port));
  }
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  // Read back from the socket because with port 0 the kernel chooses the number.
  port_ = ntohs(address.sin_port);
  // Last step, because the new thread uses the listener, the pipe and the TLS context straight
  // away.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpsTestServer::~HttpsTestServer() { stop(); }

// Can be called more than once: a second call finds no joinable acceptor, no workers and
// descriptors already set to -1. It must not run on a worker thread, which would then join itself.
void HttpsTestServer::stop() {
  {
    std::lock_guard lock(state_mutex_);
    stopping_ = true;
    // Wakes reads and writes blocked on a connection; each worker closes its own descriptor.
    for (const auto& [id, fd] : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  // Wakes workers that sit in a stall or between paced pieces, which the socket shutdown does not
  // reach.
  stop_signal_.notify_all();
  if (acceptor_.joinable()) {
    const char wake = 'x';
    (void)!::write(wake_pipe_[1], &wake, 1);
    // Joined before the workers are collected, so none can be added to the list afterwards.
    acceptor_.join();
  }
  std::list<Worker> workers;
  {
    std::lock_guard lock(state_mutex_);
    // Moved out so that joining happens without the lock; each worker needs state_mutex_ to remove
    // its descriptor before it can end.
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.thread.join();
  for (int* fd : {&listen_fd_, &wake_pipe_[0], &wake_pipe_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool HttpsTestServer::stopping() const {
  std::lock_guard lock(state_mutex_);
  return stopping_;
}

void HttpsTestServer::wait_for_stop() {
  std::unique_lock lock(state_mutex_);
  stop_signal_.wait(lock, [this] { return stopping_; });
}

// True means that the server is stopping, false that the full duration passed.
bool HttpsTestServer::wait_for_stop_for(std::chrono::milliseconds duration) {
  std::unique_lock lock(state_mutex_);
  return stop_signal_.wait_for(lock, duration, [this] { return stopping_; });
}

void HttpsTestServer::track_concurrency(std::string prefix) {
  std::lock_guard lock(concurrency_mutex_);
  // Tracking a prefix again sets its counts back to zero, the peak included.
  concurrency_[std::move(prefix)] = Concurrency{};
}

void HttpsTestServer::enter(const std::string& path) {
  std::lock_guard lock(concurrency_mutex_);
  // A path can match several tracked prefixes, and each of them counts it: "/a/b" adds to both
  // "/a" and "/a/".
  for (auto& [prefix, count] : concurrency_) {
    if (!path.starts_with(prefix)) continue;
    ++count.now;
    count.peak = std::max(count.peak, count.now);
  }
}

void HttpsTestServer::leave(const std::string& path) {
  {
    std::lock_guard lock(concurrency_mutex_);
    for (auto& [prefix, count] : concurrency_) {
      // Guards against wrapping below zero when a prefix was tracked or reset while a matching
      // request was already under way.
      if (path.starts_with(prefix) && count.now > 0) --count.now;
    }
  }
  // Wakes wait_idle() so that it tests its prefix again.
  concurrency_changed_.notify_all();
}

std::size_t HttpsTestServer::in_flight(std::string_view prefix) const {
  std::lock_guard lock(concurrency_mutex_);
  auto it = concurrency_.find(prefix);
  // A prefix that was not tracked reads as 0 rather than as an error, so a misspelt one looks
  // idle.
  return it == concurrency_.end() ? 0 : it->second.now;
}

std::size_t HttpsTestServer::peak_concurrency(std::string_view prefix) const {
  std::lock_guard lock(concurrency_mutex_);
  auto it = concurrency_.find(prefix);
  return it == concurrency_.end() ? 0 : it->second.peak;
}

// Returns at once for an untracked prefix, and false if requests are still running at the limit.
bool HttpsTestServer::wait_idle(std::string_view prefix, std::chrono::milliseconds limit) const {
  std::unique_lock lock(concurrency_mutex_);
  return concurrency_changed_.wait_for(lock, limit, [&] {
    auto it = concurrency_.find(prefix);
    return it == concurrency_.end() || it->second.now == 0;
  });
}

void HttpsTestServer::accept_loop() {
  std::uint64_t next_id = 0;
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake pipe is looked at first, so a stop wins over connections that are still waiting.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Answers go out whole; waiting on Nagle behind the session tickets would only add delayed-ACK stalls.
    int no_delay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);

    std::lock_guard lock(state_mutex_);
    // A connection can be accepted after stop() has gone through open_fds_. It is closed here,
    // since nothing would wake its worker later.
    if (stopping_) {
      ::close(fd);
      return;
    }
    // Join connections that already ended so a long test does not pile up threads.
    workers_.remove_if([](Worker& worker) {
      // The flag is set as the thread's last act, so this join is short even though the lock is
      // held.
      if (!worker.done->load()) return false;
      worker.thread.join();
      return true;
    });
    const std::uint64_t id = ++next_id;
    // Keyed by a running id because the system reuses descriptor numbers. Entered before the
    // thread starts, so stop() can reach the connection from its first read on.
    open_fds_[id] = fd;
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(Worker{std::thread([this, fd, id, done] {
                                serve(fd, id);
                                done->store(true);
                              }),
                              done});
  }
}

void HttpsTestServer::record(Request request) {
  {
    std::lock_guard lock(requests_mutex_);
    requests_.push_back(std::move(request));
  }
  request_came_.notify_all();
}

// The handshake happens here rather than in accept_loop(), so a client that is slow or silent in
// it holds up only its own worker.
void HttpsTestServer::serve(int fd, std::uint64_t id) {
  SslPtr ssl(SSL_new(static_cast<SSL_CTX*>(tls_context_.get())));
  After after = After::close;
  if (ssl && SSL_set_fd(ssl.get(), fd) == 1 && SSL_accept(ssl.get()) == 1) {
    Wire wire(ssl.get());
    while (after == After::keep_open || after == After::close) {
      // The default for every early exit below: a client that ends the stream gets an orderly
      // close, not a reset.
      after = After::close;
      auto head = wire.read_head();
      if (!head) break;
      Request request;
      request.connection = id;
      if (!parse_head(*head, request)) {
        wire.write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        break;
      }
      // A client that sent this header may hold its body back until it sees the interim answer, so
      // this goes out before the body is read.
      if (header_has_token(request.headers, "Expect", "100-continue")) wire.write("HTTP/1.1 100 Continue\r\n\r\n");
      auto body = read_body(wire, request);
      if (!body) break;
      request.body = std::move(*body);
      // Recorded before the handler runs, so tests can see a request whose answer stalls or is cut
      // off.
      record(request);
      enter(request.path);
      // The destructor lowers the count on every way out of this pass, breaks included. A stalled
      // answer therefore stays in flight until it is given up.
      struct Leave {
        HttpsTestServer* server;
        std::string path;
        ~Leave() { server->leave(path); }
      } leave_at_end{this, request.path};

      // Works on a copy, so the handler runs without routes_mutex_ and may itself register routes.
      std::optional<Route> route = find_route(request.method, request.path);
      Response response{404, {}, "Not Found"};
      if (route) {
        try {
          response = route->handler(request);
        } catch (const std::exception& e) {
          response = Response{500, {}, e.what()};
        }
      }
      const RouteOptions options = route ? route->options : RouteOptions{};
      const bool head_only = request.method == "HEAD";
      const bool keep_alive = !header_has_token(request.headers, "Connection", "close");

      // Framing is decided below, so a handler's own values are dropped to avoid sending two that
      // disagree.
      response.headers.remove("Content-Length");
      response.headers.remove("Connection");
      if (options.ranges) {
        response.headers.add("Accept-Ranges", "bytes");
        auto range = request.header("Range");
        // Only a plain 200 to GET or HEAD is cut down; redirects and errors go out whole. A range
        // that is not honoured leaves the response as it was.
        if (range && response.status == 200 && (request.method == "GET" || head_only)) {
          if (auto answer = answer_range(*range, response.body)) {
            response.status = answer->status;
            response.body = std::move(answer->body);
            response.headers.add("Content-Range", answer->content_range);
          }
        }
      }

      // A fault on the response itself wins over the one set for its route.
      const Fault fault = response.fault ? *response.fault : options.fault;
      const std::size_t size = response.body.size();
      const bool bodyless = response.status == 204 || response.status == 304 || response.status < 200;
      std::optional<std::size_t> announced = size;
      // For a 100-byte body and fault.bytes of 10, the longer kind announces 110 and the shorter
      // kind 90. The body sent is the same 100 bytes, and the shorter value stops at 0.
      if (fault.kind == FaultKind::longer_content_length) announced = size + fault.bytes;
      if (fault.kind == FaultKind::shorter_content_length) announced = size - std::min(fault.bytes, size);
      const bool endless = fault.kind == FaultKind::endless_chunked || fault.kind == FaultKind::endless_unframed;
      // With no length announced, an unframed body ends only where the connection does. That works
      // because any fault also sets close_after.
      if (fault.kind == FaultKind::no_content_length || endless || bodyless) announced.reset();
      const bool close_after = !keep_alive || fault.kind != FaultKind::none;

      std::string out = fmt::format("HTTP/1.1 {} {}\r\n", response.status, reason(response.status));
      for (const auto& [name, value] : response.headers.fields()) out += fmt::format("{}: {}\r\n", name, value);
      if (announced) out += fmt::format("Content-Length: {}\r\n", *announced);
      if (fault.kind == FaultKind::endless_chunked) out += "Transfer-Encoding: chunked\r\n";
      if (close_after) out += "Connection: close\r\n";
      out += "\r\n";

      if (fault.kind == FaultKind::stall_before_headers) {
        // Holds the request without sending a byte until the server stops, then resets the
        // connection.
        wait_for_stop();
        after = After::reset;
        break;
      }
      if (fault.kind == FaultKind::reset_before_headers) {
        after = After::reset;
        break;
      }
      // A HEAD answer keeps the announced length of the body it leaves out.
      const std::string_view body_out = (head_only || bodyless) ? std::string_view() : std::string_view(response.body);
      // The part of the body that the cut-off faults let through; the length announced is still
      // that of the whole.
      const std::string_view prefix = body_out.substr(0, std::min(fault.bytes, body_out.size()));
      switch (fault.kind) {
        case FaultKind::stall_after_headers:
          wire.write(out);
          wait_for_stop();
          after = After::reset;
          break;
        case FaultKind::stall_mid_body:
          wire.write(out + std::string(prefix));
          wait_for_stop();
          after = After::reset;
          break;
        case FaultKind::truncate_body:
          wire.write(out + std::string(prefix));
          after = After::close;
          break;
        case FaultKind::reset_mid_body:
          wire.write(out + std::string(prefix));
          after = After::reset;
          break;
        case FaultKind::endless_chunked:
        case FaultKind::endless_unframed: {
          // An empty body is replaced by one byte, because a chunk of size 0 would mark the end of
          // a body that should go on.
          const std::string copy = body_out.empty() ? std::string("x") : std::string(body_out);
          const std::string piece = fault.kind == FaultKind::endless_chunked
                                        ? fmt::format("{:x}\r\n{}\r\n", copy.size(), copy)
                                        : copy;
          std::uint64_t sent = 0;
          bool going = wire.write(out);
          // Runs until a write fails, the server stops or `watch` returns false. `watch` gets the
          // number of body bytes sent so far, without chunk framing, and is asked before each
          // piece.
          while (going && !stopping() && (!response.watch || response.watch(sent))) {
            going = wire.write(piece);
            sent += copy.size();
          }
          // The client hung up (or must see the end of a body it was never told the length of).
          after = After::close;
          break;
        }
        default:
          if (response.pace && response.pace->bytes > 0 && !body_out.empty()) {
            bool sent = wire.write(out);
            std::string_view rest = body_out;
            // A 10-byte body at 4 bytes a piece goes out as 4, 4 and 2 with two waits between
            // them. A stop during a wait counts as a failed send, so the client sees a reset
            // rather than a short but orderly end.
            while (sent && !rest.empty()) {
              const auto piece = rest.substr(0, response.pace->bytes);
              rest.remove_prefix(piece.size());
              sent = wire.write(std::string(piece));
              if (sent && !rest.empty() && wait_for_stop_for(response.pace->interval)) sent = false;
            }
            after = !sent ? After::reset : (close_after ? After::close : After::keep_open);
          } else if (!wire.write(out + std::string(body_out))) {
            after = After::reset;
          } else {
            after = close_after ? After::close : After::keep_open;
          }
          break;
      }
      if (after != After::keep_open) break;
    }
  } else {
    std::lock_guard lock(requests_mutex_);
    // Counts clients that gave up or refused the certificate during the handshake. No request is
    // recorded for them.
    ++failed_handshakes_;
    after = After::reset;
  }

  if (after == After::reset) {
    // Abortive close: the peer sees a reset, not an orderly end.
    linger abort_now{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_now, sizeof abort_now);
  } else if (ssl) {
    // Sends the TLS close notice without waiting for the client's, which lets the client tell a
    // finished stream from a cut one.
    SSL_shutdown(ssl.get());
  }
  ssl.reset();
  ERR_clear_error();
  {
    // Removed before the close, so stop() cannot shut down a descriptor number that has been
    // reused meanwhile.
    std::lock_guard lock(state_mutex_);
    open_fds_.erase(id);
  }
  ::close(fd);
}

std::optional<HttpsTestServer::Route> HttpsTestServer::find_route(const std::string& method,
                                                                  const std::string& path) const {
  std::lock_guard lock(routes_mutex_);
  // Tried in order: the exact method, GET when the request is HEAD, then "*" for any method. The
  // fallback comes last, and without one serve() answers 404.
  for (const auto& key : {std::pair(method, path), std::pair(std::string(method == "HEAD" ? "GET" : ""), path),
                          std::pair(std::string("*"), path)}) {
    if (auto found = routes_.find(key); found != routes_.end()) return found->second;
  }
  return fallback_;
}

void HttpsTestServer::route(std::string method, std::string path, Response response, RouteOptions options) {
  // The handler hands out a fresh copy each time, so the header and range changes in serve() do
  // not carry over to the next request.
  route(std::move(method), std::move(path), Handler([response = std::move(response)](const Request&) { return response; }),
        options);
}

void HttpsTestServer::route(std::string method, std::string path, Handler handler, RouteOptions options) {
  std::lock_guard lock(routes_mutex_);
  // Registering the same method and path again replaces the earlier route; requests already
  // holding a copy finish with the old one.
  routes_[{std::move(method), std::move(path)}] = Route{std::move(handler), options};
}

void HttpsTestServer::fallback(Handler handler) {
  std::lock_guard lock(routes_mutex_);
  fallback_ = Route{std::move(handler), RouteOptions{}};
}

void HttpsTestServer::route(std::string method, std::string path, Response response) {
  route(std::move(method), std::move(path), std::move(response), RouteOptions{});
}

void HttpsTestServer::route(std::string method, std::string path, Handler handler) {
  route(std::move(method), std::move(path), std::move(handler), RouteOptions{});
}

void HttpsTestServer::redirect(std::string path, std::string location, int status) {
  // Registered for any method, so a route for a specific method on the same path still takes
  // precedence.
  route("*", std::move(path), Response{status, {{"Location", std::move(location)}}, ""});
}

// Three hops from "/a" to "/z" register "/a" to "/a/1", "/a/1" to "/a/2" and "/a/2" to "/z". With
// 0 hops nothing is registered.
void HttpsTestServer::redirect_chain(const std::string& path, unsigned hops, const std::string& target, int status) {
  for (unsigned i = 0; i < hops; ++i) {
    const std::string from = i == 0 ? path : fmt::format("{}/{}", path, i);
    const std::string to = i + 1 == hops ? target : fmt::format("{}/{}", path, i + 1);
    redirect(from, to, status);
  }
}

// The same process-wide CA file whichever trust option was chosen.
const std::string& HttpsTestServer::ca_file() const { return process_test_ca_file(); }

std::vector<std::string> HttpsTestServer::resolve_entries() const {
  std::vector<std::string> entries;
  for (const auto& host : hosts_) entries.push_back(fmt::format("{}:{}:127.0.0.1", host, port_));
  return entries;
}

// The path is put straight after the port, so it has to bring its own leading slash.
std::string HttpsTestServer::url(std::string_view host, std::string_view path) const {
  return fmt::format("https://{}:{}{}", host, port_, path);
}

// Points at the same port, which still expects TLS: a plain request there fails the handshake and
// is counted in failed_handshakes().
std::string HttpsTestServer::http_url(std::string_view host, std::string_view path) const {
  return fmt::format("http://{}:{}{}", host, port_, path);
}

http::TestSettings HttpsTestServer::test_settings() const { return {ca_file(), resolve_entries(), std::nullopt}; }

std::vector<HttpsTestServer::Request> HttpsTestServer::requests() const {
  std::lock_guard lock(requests_mutex_);
  return requests_;
}

std::vector<HttpsTestServer::Request> HttpsTestServer::requests_to(std::string_view path) const {
  std::vector<Request> out;
  // Goes through a private copy, so the matches can be moved out without touching the record.
  for (auto& request : requests()) {
    if (request.path == path) out.push_back(std::move(request));
  }
  return out;
}

// Requests recorded earlier count as well; call clear_requests() first to wait for a new one.
bool HttpsTestServer::wait_for_request(std::string_view path, std::chrono::milliseconds limit) const {
  std::unique_lock lock(requests_mutex_);
  return request_came_.wait_for(lock, limit, [&] {
    return std::any_of(requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; });
  });
}

void HttpsTestServer::clear_requests() {
  std::lock_guard lock(requests_mutex_);
  requests_.clear();
  // Handshake failures share requests_mutex_ with the list, so both are reset in one step.
  failed_handshakes_ = 0;
}

std::size_t HttpsTestServer::failed_handshakes() const {
  std::lock_guard lock(requests_mutex_);
  return failed_handshakes_;
}

}  // namespace orvex::test
