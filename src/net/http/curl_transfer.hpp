// One HTTP exchange on one easy handle: options set from the client's settings, head and body handed
// to the caller's callbacks as they arrive. A plain GET on a handle the same kind of GET configured
// last sets only its own options (URL, headers, range, time left, the exchange's state): the
// client's options are already there.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "net/http/curl_handles.hpp"
#include "net/http/easy_pool.hpp"
#include "net/http/http_client_config.hpp"
#include "net/http/http_error.hpp"
#include "net/http/http_request.hpp"
#include "net/http/http_response.hpp"
#include "net/http/stream_handler.hpp"

namespace orvex::http {

// A client's settings, resolved once when it is built (test settings merged in).
struct TransportSettings {
  std::string user_agent;
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::optional<LowSpeedLimit> low_speed;
  std::string protocols;
  std::string redirect_protocols;
  bool decompress = false;
  std::optional<std::string> ca_file;
  CurlSlist resolve;
  std::string no_proxy;  // hosts mapped by the test settings never go through a proxy
  CURLSH* share = nullptr;
};

struct Hop {
  std::string_view method;
  std::string_view url;
  const HttpHeaders* headers = nullptr;
  std::string_view body;
  std::optional<ByteRange> range;
  std::optional<std::chrono::milliseconds> timeout;  // what is left of the total
  bool later_hop = false;                            // a redirect target we follow ourselves
  bool stop_at_redirect = false;                     // give a redirect back instead of delivering it
  std::stop_token stop;                              // checked by curl's progress callback
  std::optional<std::uint64_t> max_body;             // a declared length past it fails the hop
};

struct HopOutcome {
  HttpResponseHead head;
  std::optional<std::string> redirect_to;  // absolute target, when stopped at a redirect
};

std::expected<HopOutcome, HttpError> perform_hop(PooledEasy& handle, const TransportSettings& settings, const Hop& hop,
                                                 const StreamHandler& handler);

}  // namespace orvex::http
