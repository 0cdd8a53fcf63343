// Owned libcurl handles and the process-wide library initialisation.
#pragma once

#include <curl/curl.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace orvex::http {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
// A header or resolve list; append with `slist_append`.
class CurlSlist {
 public:
  bool append(const std::string& line);
  curl_slist* get() const { return list_.get(); }

 private:
  std::unique_ptr<curl_slist, CurlSlistDeleter> list_;
};

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// curl_global_init, once per process; later calls give the first outcome. It sets up OpenSSL as
// `keep_tls_library_at_exit` does first.
std::expected<void, std::string> ensure_curl_global();

// Sets up OpenSSL without its clean-up at exit, when nothing has set it up before. Pool threads
// outlive main: one that ends while that clean-up runs, or after it, finds the library's per-thread
// state gone from under it (its error queue is then never freed). The system takes it all back at
// exit anyway. Called first thing by the executable.
void keep_tls_library_at_exit();

}  // namespace orvex::http
