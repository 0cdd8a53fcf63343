// Idle easy handles of one client. A handle keeps its idle connections and TLS state across
// requests, so handing it back here is what makes the next request reuse a connection; it keeps the
// client's options too, which the next plain GET of the same kind then does not set again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "net/http/curl_handles.hpp"

namespace orvex::http {

// A handle of the pool, and which kind of request last configured it (0: none to rely on).
struct PooledEasy {
  CurlEasy easy;
  std::uint32_t configured = 0;
};

class EasyPool {
 public:
  explicit EasyPool(std::size_t max_idle) : max_idle_(max_idle) {}

  // The handle released last (the warmest), or a new one; its `easy` is null when libcurl cannot
  // make one.
  PooledEasy acquire();
  void release(PooledEasy handle);

  // Borrows a handle for one scope and hands it back on every way out.
  class Lease {
   public:
    explicit Lease(EasyPool& pool) : pool_(pool), handle_(pool.acquire()) {}
    ~Lease() {
      if (handle_.easy) pool_.release(std::move(handle_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    bool valid() const { return handle_.easy != nullptr; }
    PooledEasy& handle() { return handle_; }

   private:
    EasyPool& pool_;
    PooledEasy handle_;
  };

 private:
  std::size_t max_idle_;
  std::mutex mutex_;
  std::vector<PooledEasy> idle_;
};

}  // namespace orvex::http
