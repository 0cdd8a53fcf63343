// Turning a failed curl transfer into an HttpError.
#pragma once

#include <curl/curl.h>

#include <string_view>

#include "net/http/http_error.hpp"

namespace orvex::http {

HttpErrorKind error_kind(CURLcode code);

// The message is curl's error buffer when it has one (it names the host, the certificate problem, ...),
// else the generic text of the code.
HttpError make_curl_error(CURLcode code, std::string_view error_buffer);

}  // namespace orvex::http
