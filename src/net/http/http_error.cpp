/*
 * Gives each failure kind a fixed text equal to its enumerator's name, as a view of a string
 * literal that stays valid for the whole run.
 */
#include "net/http/http_error.hpp"

namespace orvex::http {

std::string_view to_string(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::timeout: return "timeout";
    case HttpErrorKind::connect: return "connect";
    case HttpErrorKind::tls: return "tls";
    case HttpErrorKind::too_many_redirects: return "too_many_redirects";
    case HttpErrorKind::redirect_refused: return "redirect_refused";
    case HttpErrorKind::url_refused: return "url_refused";
    case HttpErrorKind::unsupported_protocol: return "unsupported_protocol";
    case HttpErrorKind::transfer: return "transfer";
    case HttpErrorKind::aborted: return "aborted";
    case HttpErrorKind::too_large: return "too_large";
    case HttpErrorKind::other: return "other";
  }
  // Reached only by a value that matches no enumerator, such as one cast from an integer.
  return "other";
}

}  // namespace orvex::http
