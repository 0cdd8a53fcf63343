#include "net/http/redirect_rule.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "net/http/curl_handles.hpp"

namespace orvex::http {

namespace {

// "scheme://host:port", lower-cased; absent when the URL cannot be parsed.
std::optional<std::string> origin_of(std::string_view url) {
  CurlUrl parsed(curl_url());
  const std::string text(url);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
    char* value = nullptr;
    if (curl_url_get(parsed.get(), which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string lowered(value);
    curl_free(value);
    std::ranges::transform(lowered, lowered.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
  };
  auto scheme = part(CURLUPART_SCHEME, 0);
  auto host = part(CURLUPART_HOST, 0);
  auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return fmt::format("{}://{}:{}", *scheme, *host, *port);
}

bool becomes_get(long status, std::string_view method) {
  return (status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST");
}

}  // namespace

bool same_origin(std::string_view a, std::string_view b) {
  const auto from = origin_of(a);
  const auto to = origin_of(b);
  return from && to && *from == *to;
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
  request.url = std::move(target);
  return request;
}

}  // namespace orvex::http
