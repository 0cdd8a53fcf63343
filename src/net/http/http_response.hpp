// What came back: the head of the final response (after any redirects followed) and, when buffered, its body.
#pragma once

#include <string>

#include "net/http/http_headers.hpp"

namespace orvex::http {

struct HttpResponseHead {
  long status = 0;
  HttpHeaders headers;
  std::string effective_url;  // the URL that answered, after redirects
};

struct HttpResponse {
  long status = 0;
  HttpHeaders headers;
  std::string body;
  std::string effective_url;
};

}  // namespace orvex::http
