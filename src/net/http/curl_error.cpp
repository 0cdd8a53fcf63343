/*
 * Sorts libcurl's result codes into the client's own error kinds and pairs each kind with a
 * readable message, for perform_hop to return when a transfer fails without its callbacks having
 * stopped it.
 */
#include "net/http/curl_error.hpp"

#include <string>

namespace orvex::http {

HttpErrorKind error_kind(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpErrorKind::timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return HttpErrorKind::connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return HttpErrorKind::tls;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpErrorKind::too_many_redirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpErrorKind::unsupported_protocol;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WEIRD_SERVER_REPLY:
      return HttpErrorKind::transfer;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpErrorKind::aborted;
    // Comes up when a declared length passes the CURLOPT_MAXFILESIZE_LARGE that perform_hop sets
    // from `max_body`.
    case CURLE_FILESIZE_EXCEEDED:
      return HttpErrorKind::too_large;
    // CURLE_WRITE_ERROR lands here too: it is what a refusal in on_body gives, and perform_hop
    // checks its `aborted` flag first to report that as aborted.
    default:
      return HttpErrorKind::other;
  }
}

HttpError make_curl_error(CURLcode code, std::string_view error_buffer) {
  // Copied into a string because perform_hop passes a view of its local buffer.
  std::string message(error_buffer.empty() ? std::string_view(curl_easy_strerror(code)) : error_buffer);
  return HttpError{error_kind(code), std::move(message)};
}

}  // namespace orvex::http
