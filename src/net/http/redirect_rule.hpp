// What following one redirect does to a request: the method and body a 3xx keeps or drops, and the
// credentials that stay with the origin they were given to. Pure rules, shared by every way the
// client follows a redirect itself.
#pragma once

#include <string>
#include <string_view>

#include "net/http/http_headers.hpp"

namespace orvex::http {

// The parts of a request that change from hop to hop.
struct HopRequest {
  std::string method;
  std::string url;
  HttpHeaders headers;
  std::string_view body;  // the caller's body, which outlives every hop
};

// True when both URLs parse and name the same scheme, host and port, ignoring ASCII case and with the
// scheme's default port filled in ("https://a.test" and "https://A.test:443/x" are one origin).
bool same_origin(std::string_view a, std::string_view b);

// The request that follows `request` to `target` after a `status` redirect. As browsers and curl do,
// 303 turns every method but HEAD into a GET, and 301 or 302 turn a POST into a GET; a request turned
// into a GET loses its body, Content-Type and Content-Length. Authorization and Cookie are dropped when
// `target` is another origin.
HopRequest redirected_request(long status, HopRequest request, std::string target);

}  // namespace orvex::http
