// The settings one client is built with. Every network user of the launcher has its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "net/http/client_ceilings.hpp"
#include "net/http/redirect_policy.hpp"

namespace orvex::http {

// Abort when fewer than `bytes_per_second` arrive over `duration`: a stall guard for long downloads
// whose total time cannot be bounded.
struct LowSpeedLimit {
  long bytes_per_second = 1;
  std::chrono::seconds duration{30};

  bool operator==(const LowSpeedLimit&) const = default;
};

// Every download of the launcher carries this one: a host that sends less than 1 KiB in 30 s has
// stalled, and the attempt ends there instead of at its total time-out, minutes later.
inline constexpr LowSpeedLimit kStalledDownload{.bytes_per_second = 1024, .duration = std::chrono::seconds(30)};

struct HttpClientConfig {
  std::string user_agent;
  // Whole request, from the start of the connection until the body is read; zero means none.
  std::chrono::milliseconds total_timeout{0};
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::optional<LowSpeedLimit> low_speed;
  RedirectPolicy redirects;
  // Schemes the request URL may use, in curl's list form ("https", "http,https").
  std::string protocols = "https";
  // Schemes a redirect may lead to; empty means the same as `protocols`.
  std::string redirect_protocols;
  // Ask for and decode compressed bodies (never for ranged downloads, whose offsets are on the raw body).
  bool decompress = false;
  // The most of one reply `HttpClient::request` keeps in memory; every client sets it from the
  // table of client_ceilings.hpp.
  std::uint64_t max_body_bytes = kJsonReplyBytes;
  // Idle easy handles kept for reuse, each with its own idle connections: a client that runs many
  // requests at once keeps more of them warm.
  std::size_t max_idle_handles = 8;
};

}  // namespace orvex::http
