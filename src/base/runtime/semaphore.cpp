/*
 * Keeps the count of free permits under a mutex, in a state shared by the semaphore and its
 * permits; released and added permits both go through give_back, which wakes waiters.
 */
#include "base/runtime/semaphore.hpp"

namespace orvex::runtime {

void detail::SemaphoreState::give_back(std::size_t n) {
  {
    std::lock_guard lock(mutex);
    permits += n;
  }
  // One permit can serve only one waiter; after adding 3, up to three waiters proceed and the
  // others wait again.
  if (n == 1) {
    released.notify_one();
  } else {
    released.notify_all();
  }
}

SemaphorePermit& SemaphorePermit::operator=(SemaphorePermit&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

void SemaphorePermit::release() {
  // Moving the pointer out makes a second release do nothing, while the local one keeps the mutex
  // alive until give_back returns.
  if (auto state = std::move(state_)) state->give_back(1);
}

Semaphore::Semaphore(std::size_t permits) : state_(std::make_shared<detail::SemaphoreState>()) {
  state_->permits = permits;
}

SemaphorePermit Semaphore::acquire() {
  std::unique_lock lock(state_->mutex);
  state_->released.wait(lock, [&] { return state_->permits > 0; });
  --state_->permits;
  return SemaphorePermit(state_);
}

std::optional<SemaphorePermit> Semaphore::try_acquire() {
  std::lock_guard lock(state_->mutex);
  if (state_->permits == 0) return std::nullopt;
  --state_->permits;
  return SemaphorePermit(state_);
}

std::size_t Semaphore::available() const {
  std::lock_guard lock(state_->mutex);
  return state_->permits;
}

void Semaphore::add_permits(std::size_t n) {
  if (n > 0) state_->give_back(n);
}

}  // namespace orvex::runtime
