// Idle easy handles of one client. A handle keeps its idle connections and TLS state across
// curl_easy_reset, so handing it back here is what makes the next request reuse a connection.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "net/http/curl_handles.hpp"

namespace orvex::http {

class EasyPool {
 public:
  explicit EasyPool(std::size_t max_idle) : max_idle_(max_idle) {}

  // A reset handle, or nullptr when libcurl cannot make one.
  CurlEasy acquire();
  void release(CurlEasy handle);

  // Borrows a handle for one scope and hands it back on every way out.
  class Lease {
   public:
    explicit Lease(EasyPool& pool) : pool_(pool), handle_(pool.acquire()) {}
    ~Lease() {
      if (handle_) pool_.release(std::move(handle_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    CURL* get() const { return handle_.get(); }

   private:
    EasyPool& pool_;
    CurlEasy handle_;
  };

 private:
  std::size_t max_idle_;
  std::mutex mutex_;
  std::vector<CurlEasy> idle_;
};

}  // namespace orvex::http
