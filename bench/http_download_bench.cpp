// Download throughput of the HTTP client over loopback: streamed (what the transfers do) against
// buffered, for a small and a large body. Plain HTTP, so the figure is the client's own cost and not
// TLS's.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net/http/http_client.hpp"

namespace {

// Answers every request on a connection with the same body, keep-alive, until stopped.
class BodyServer {
 public:
  // The address goes to bind with port 0, so the kernel picks a free port and several servers can
  // exist without agreeing on numbers. The listening socket is ready before the constructor
  // returns, so a client may connect before the acceptor first polls.
  explicit BodyServer(std::size_t size) : body_(size, 'x') {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The order matters: getsockname overwrites address with the port that bind chose, which is
    // read into port_ below.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("bench server: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because accept_loop reads fd_ as soon as it runs.
    acceptor_ = std::jthread([this] { accept_loop(); });
  }
  // The acceptor is joined first, so connections_ and workers_ no longer change when they are
  // walked here. Shutting the connections down wakes workers blocked in recv, which then see the
  // end of the stream; without that, joining them could wait forever on an idle keep-alive
  // connection.
  ~BodyServer() {
    stop_ = true;
    acceptor_.join();
    for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    workers_.clear();  // joins
    ::close(fd_);
  }
  std::string url() const { return fmt::format("http://127.0.0.1:{}/body", port_); }

 private:
  void accept_loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms timeout bounds how long a set stop_ goes unnoticed. A plain blocking accept
      // would leave the destructor waiting in join.
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      connections_.push_back(fd);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }
  void serve(int fd) {
    // Content-Length tells the client where the body ends, so the connection can stay open for the
    // next request.
    const std::string head = fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\n\r\n", body_.size());
    std::string pending;
    char buffer[8192];
    for (;;) {
      ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(got));
      // A request may arrive split over several reads or together with the next one. Bytes after
      // the last blank line stay in pending, and each blank line found gets one answer, whatever
      // the path asked for.
      while (pending.find("\r\n\r\n") != std::string::npos) {
        pending.erase(0, pending.find("\r\n\r\n") + 4);
        if (!send_all(fd, head) || !send_all(fd, body_)) return;
      }
    }
  }
  // send may take only part of the data, so the rest is offered again. MSG_NOSIGNAL turns a closed
  // peer into a false return instead of a SIGPIPE that would end the process.
  static bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
      ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  std::string body_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<int> connections_;      // touched by the acceptor only, then by the destructor after it ends
  std::vector<std::jthread> workers_;  // likewise
  std::jthread acceptor_;
};

std::shared_ptr<orvex::http::HttpClient> bench_client() {
  orvex::http::HttpClientConfig config;
  config.user_agent = "orvex-bench";
  config.protocols = "http";
  auto client = orvex::http::make_http_client(config);
  if (!client) throw std::runtime_error(client.error());
  return *client;
}

void BM_Streamed(benchmark::State& state) {
  BodyServer server(static_cast<std::size_t>(state.range(0)));
  auto client = bench_client();
  orvex::http::HttpRequest request;
  request.url = server.url();
  std::size_t bytes = 0;
  // Chunks are counted and dropped, so no whole body is gathered here. The sum runs over all
  // iterations, which is why it goes to SetBytesProcessed without a multiplication.
  orvex::http::StreamHandler handler{.on_head = {}, .on_chunk = [&](std::string_view chunk) {
                                       bytes += chunk.size();
                                       return true;
                                     }};
  for (auto _ : state) {
    if (!client->stream(request, handler)) state.SkipWithError("request failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_Buffered(benchmark::State& state) {
  BodyServer server(static_cast<std::size_t>(state.range(0)));
  auto client = bench_client();
  orvex::http::HttpRequest request;
  request.url = server.url();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto response = client->request(request);
    // Leaves the loop before response is dereferenced without a value.
    if (!response) {
      state.SkipWithError("request failed");
      break;
    }
    bytes += response->body.size();
    benchmark::DoNotOptimize(response->body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// 64 << 10 is 65,536 bytes and 64 << 20 is 67,108,864. Both benchmarks take the same two sizes so
// that their rows compare directly.
BENCHMARK(BM_Streamed)->Arg(64 << 10)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Buffered)->Arg(64 << 10)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
