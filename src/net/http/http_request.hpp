// One request as a caller describes it; the client adds its own user agent and transport settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "net/http/http_headers.hpp"
#include "net/http/redirect_policy.hpp"

namespace orvex::http {

// A byte range of the response body: `first`..`last` inclusive, or from `first` to the end.
struct ByteRange {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> last;
};

// Decides whether a URL may be fetched: answers the host it accepted, or the refusal text.
// A guarded request checks its first URL and every redirect target, and then makes sure libcurl
// connects to that very host (a URL that a browser and libcurl read differently is refused).
using UrlGuard = std::function<std::expected<std::string, std::string>(std::string_view url)>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::string body;
  std::optional<ByteRange> range;
  // Replaces the client's total time-out for this request only.
  std::optional<std::chrono::milliseconds> timeout;
  // When set, every URL this request reaches must pass it (redirects are then followed hop by hop).
  UrlGuard guard;
  // Replaces the client's redirect rule for this request only.
  std::optional<RedirectPolicy> redirects;
  // A stop request ends the transfer within about a second, stalled or not (kind `aborted`).
  std::stop_token stop;
};

}  // namespace orvex::http
