/*
 * Works out the next request of a redirect chain from the status, the request just sent and the
 * target.
 */
#include "net/http/redirect_rule.hpp"

#include "net/trust/url_parser.hpp"

namespace orvex::http {

namespace {

bool becomes_get(long status, std::string_view method) {
  // A 302 answer to a PUT keeps method and body, while a 303 to the same PUT gives a GET.
  return (status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST");
}

}  // namespace

bool same_origin(std::string_view a, std::string_view b) {
  const auto from = trust::url_origin(a);
  // Two URLs without an origin do not count as equal, so credentials are then dropped.
  return from && from == trust::url_origin(b);
}

HopRequest redirected_request(long status, HopRequest request, std::string target) {
  if (becomes_get(status, request.method)) {
    request.method = "GET";
    request.body = {};
    request.headers.remove("Content-Type");
    request.headers.remove("Content-Length");
  }
  // Credentials are for the origin they were given to.
  if (!same_origin(request.url, target)) {
    request.headers.remove("Authorization");
    request.headers.remove("Cookie");
  }
  // Replaced last, because the origin comparison needs the URL just requested.
  request.url = std::move(target);
  return request;
}

}  // namespace orvex::http
