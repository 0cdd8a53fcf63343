#include "net/trust/curl_host_match.hpp"

#include <memory>

#include <curl/curl.h>
#include <idn2.h>

#include "base/text/ascii.hpp"
#include "net/trust/url_parser.hpp"

namespace orvex::trust {
namespace {

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlTextFree {
  void operator()(char* p) const { curl_free(p); }
};
struct Idn2TextFree {
  void operator()(char* p) const { idn2_free(p); }
};

using text::is_ascii;

// libcurl turns a non-ASCII host into its ASCII form only when it connects, with these flags and
// this fallback (its URL API's own conversion is not usable in this version). Done here the same
// way, from UTF-8.
std::optional<std::string> to_ace_as_libcurl_does(const char* host) {
  char* raw = nullptr;
  int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(host), reinterpret_cast<std::uint8_t**>(&raw),
                          IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  if (rc != IDN2_OK) {
    idn2_free(raw);
    raw = nullptr;
    rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(host), reinterpret_cast<std::uint8_t**>(&raw),
                        IDN2_TRANSITIONAL);
  }
  const std::unique_ptr<char, Idn2TextFree> owned(raw);
  if (rc != IDN2_OK || !owned) return std::nullopt;
  return std::string(owned.get());
}

// `url` as libcurl reads CURLOPT_URL; none when it refuses it.
std::unique_ptr<CURLU, UrlFree> read_as_libcurl(std::string_view url) {
  // libcurl takes a C string: an embedded NUL would cut the URL short.
  if (url.find('\0') != std::string_view::npos) return nullptr;
  std::unique_ptr<CURLU, UrlFree> handle(curl_url());
  if (!handle) return nullptr;
  const std::string text(url);
  // The flags libcurl itself uses when it reads CURLOPT_URL.
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return nullptr;
  }
  return handle;
}

}  // namespace

std::optional<std::string> curl_host_of(std::string_view url) {
  const auto handle = read_as_libcurl(url);
  if (!handle) return std::nullopt;
  char* raw = nullptr;
  const CURLUcode rc = curl_url_get(handle.get(), CURLUPART_HOST, &raw, 0);
  const std::unique_ptr<char, CurlTextFree> host(raw);
  if (rc != CURLUE_OK || !host) return std::nullopt;
  std::optional<std::string> out = is_ascii(host.get()) ? std::string(host.get()) : to_ace_as_libcurl_does(host.get());
  if (!out) return std::nullopt;
  return text::ascii_lower(*out);
}

bool carries_user_info(std::string_view url) {
  if (auto parsed = parse_url(url); parsed && parsed->user_info) return true;
  const auto handle = read_as_libcurl(url);
  if (!handle) return false;  // nor would libcurl request it
  for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
    char* raw = nullptr;
    const CURLUcode rc = curl_url_get(handle.get(), part, &raw, 0);
    const std::unique_ptr<char, CurlTextFree> value(raw);
    if (rc == CURLUE_OK) return true;
  }
  return false;
}

bool curl_host_matches(std::string_view url, std::string_view expected_host) {
  if (expected_host.empty()) return false;
  const auto host = curl_host_of(url);
  return host && *host == text::ascii_lower(expected_host);
}

}  // namespace orvex::trust
