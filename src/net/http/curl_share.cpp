#include "net/http/curl_share.hpp"

#include <fmt/format.h>

namespace orvex::http {

std::expected<std::unique_ptr<CurlShare>, std::string> CurlShare::create() {
  auto self = std::make_unique<CurlShare>(runtime::PassKey<CurlShare>());
  self->share_ = curl_share_init();
  if (self->share_ == nullptr) return std::unexpected(std::string("curl_share_init failed"));

  auto set = [&](CURLSHoption option, auto value) -> std::expected<void, std::string> {
    if (CURLSHcode rc = curl_share_setopt(self->share_, option, value); rc != CURLSHE_OK) {
      return std::unexpected(fmt::format("curl_share_setopt: {}", curl_share_strerror(rc)));
    }
    return {};
  };
  for (auto step : {set(CURLSHOPT_LOCKFUNC, &CurlShare::lock), set(CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock),
                    set(CURLSHOPT_USERDATA, static_cast<void*>(self.get())),
                    set(CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS), set(CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION)}) {
    if (!step) return std::unexpected(step.error());
  }
  return self;
}

CurlShare::~CurlShare() {
  if (share_ != nullptr) curl_share_cleanup(share_);
}

void CurlShare::lock(CURL*, curl_lock_data data, curl_lock_access access, void* self) {
  auto& slot = static_cast<CurlShare*>(self)->slots_.at(static_cast<std::size_t>(data));
  if (access == CURL_LOCK_ACCESS_SHARED) {
    slot.mutex.lock_shared();
  } else {
    slot.mutex.lock();
    slot.exclusive = true;
  }
}

void CurlShare::unlock(CURL*, curl_lock_data data, void* self) {
  auto& slot = static_cast<CurlShare*>(self)->slots_.at(static_cast<std::size_t>(data));
  // `exclusive` is only written while the exclusive lock is held, so reading it here is safe: a
  // shared holder never sees it true (no writer can be in), an exclusive holder sees its own write.
  if (slot.exclusive) {
    slot.exclusive = false;
    slot.mutex.unlock();
  } else {
    slot.mutex.unlock_shared();
  }
}

}  // namespace orvex::http
