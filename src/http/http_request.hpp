// One request as a caller describes it; the client adds its own user agent and transport settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "http/http_headers.hpp"

namespace orvex::http {

// A byte range of the response body: `first`..`last` inclusive, or from `first` to the end.
struct ByteRange {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> last;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::string body;
  std::optional<ByteRange> range;
  // Replaces the client's total time-out for this request only.
  std::optional<std::chrono::milliseconds> timeout;
};

}  // namespace orvex::http
