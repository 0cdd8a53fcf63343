// Why a request failed before a complete response could be had.
//
// An HTTP status is never an error here: a 404 or a 500 is a response. The kind lets a caller decide
// (retry a broken transfer, report a TLS refusal, ...); the message is curl's own text.
#pragma once

#include <string>
#include <string_view>

namespace orvex::http {

enum class HttpErrorKind {
  timeout,               // the total or connect time-out ran out
  connect,               // name resolution or TCP connection failed
  tls,                   // handshake failed or the peer's certificate was refused
  too_many_redirects,    // more hops than the policy allows
  redirect_refused,      // our own hop check refused a redirect target
  url_refused,           // the request's guard refused its URL, or libcurl would reach another host
  unsupported_protocol,  // the URL or a redirect uses a scheme the client does not allow
  transfer,              // the response broke off: truncated body, reset, nothing received
  aborted,               // the caller's callback asked to stop
  too_large,             // a reply kept in memory went past the client's max_body_bytes
  other,
};

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::other;
  std::string message;
};

std::string_view to_string(HttpErrorKind kind);

}  // namespace orvex::http
