/*
 * Grows curl's string lists under one owner, and sets up OpenSSL and then libcurl once per
 * process.
 */
#include "net/http/curl_handles.hpp"

#include <fmt/format.h>
#include <openssl/ssl.h>

#include <mutex>

namespace orvex::http {

bool CurlSlist::append(const std::string& line) {
  curl_slist* grown = curl_slist_append(list_.get(), line.c_str());
  // On failure curl leaves the old list as it was, and `list_` still owns it.
  if (grown == nullptr) return false;
  // curl_slist_append returns the same head once the list exists.
  (void)list_.release();
  // Without the release above, this would free the very list `grown` points to.
  list_.reset(grown);
  return true;
}

std::expected<void, std::string> ensure_curl_global() {
  static std::once_flag once;
  static CURLcode outcome = CURLE_OK;
  std::call_once(once, [] {
    keep_tls_library_at_exit();
    outcome = curl_global_init(CURL_GLOBAL_DEFAULT);
  });
  if (outcome != CURLE_OK) {
    return std::unexpected(fmt::format("curl_global_init: {}", curl_easy_strerror(outcome)));
  }
  return {};
}

void keep_tls_library_at_exit() { (void)OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr); }

}  // namespace orvex::http
