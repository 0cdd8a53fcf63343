// One libcurl share object per client: DNS cache and TLS sessions, with a lock per kind of data.
//
// The connection cache is deliberately not shared: libcurl does not support handing pooled
// connections between concurrent threads. Connections are reused through the client's pool of easy
// handles instead, each of which keeps its own idle connections.
#pragma once

#include <curl/curl.h>

#include <array>
#include <expected>
#include <memory>
#include <shared_mutex>
#include <string>

#include "base/runtime/pass_key.hpp"

namespace orvex::http {

class CurlShare {
 public:
  static std::expected<std::unique_ptr<CurlShare>, std::string> create();

  explicit CurlShare(runtime::PassKey<CurlShare>) {}
  ~CurlShare();
  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;

  CURLSH* get() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);

  CURLSH* share_ = nullptr;
  // Which way each lock was taken, so unlock can release it the same way.
  struct Slot {
    std::shared_mutex mutex;
    bool exclusive = false;
  };
  std::array<Slot, CURL_LOCK_DATA_LAST> slots_;
};

}  // namespace orvex::http
