#include "net/http/easy_pool.hpp"

namespace orvex::http {

CurlEasy EasyPool::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      CurlEasy handle = std::move(idle_.back());
      idle_.pop_back();
      return handle;
    }
  }
  return CurlEasy(curl_easy_init());
}

void EasyPool::release(CurlEasy handle) {
  // Reset outside the lock: it only touches this handle. Options go, connections stay.
  curl_easy_reset(handle.get());
  std::lock_guard lock(mutex_);
  if (idle_.size() < max_idle_) idle_.push_back(std::move(handle));
}

}  // namespace orvex::http
