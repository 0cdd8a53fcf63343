/*
 * Keeps idle easy handles on a mutex-guarded stack, from which Lease borrows and to which it
 * returns.
 */
#include "net/http/easy_pool.hpp"

namespace orvex::http {

PooledEasy EasyPool::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      PooledEasy handle = std::move(idle_.back());
      idle_.pop_back();
      return handle;
    }
  }
  return PooledEasy{CurlEasy(curl_easy_init())};
}

void EasyPool::release(PooledEasy handle) {
  std::lock_guard lock(mutex_);
  // Past `max_idle_` the handle is destroyed, closing its connections.
  if (idle_.size() < max_idle_) idle_.push_back(std::move(handle));
}

}  // namespace orvex::http
