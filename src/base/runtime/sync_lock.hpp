// A one-permit lock that may be held across waits and released on another thread than the one that
// took it (a std::mutex may not). Used where one holder spans several tasks, as the sync and the
// launch do.
#pragma once

#include <optional>
#include <utility>

#include "base/runtime/semaphore.hpp"

namespace orvex::runtime {

// Holding the lock; releasing it on destruction or by unlock(). Move-only.
class SyncLockGuard {
 public:
  SyncLockGuard(SyncLockGuard&&) noexcept = default;
  SyncLockGuard& operator=(SyncLockGuard&&) noexcept = default;

  void unlock() { permit_.release(); }

 private:
  friend class SyncLock;
  explicit SyncLockGuard(SemaphorePermit permit) : permit_(std::move(permit)) {}

  SemaphorePermit permit_;
};

class SyncLock {
 public:
  SyncLock() = default;
  SyncLock(const SyncLock&) = delete;
  SyncLock& operator=(const SyncLock&) = delete;

  // Waits until the lock is free.
  SyncLockGuard lock() { return SyncLockGuard(permit_.acquire()); }

  // Never waits: empty while someone holds the lock.
  std::optional<SyncLockGuard> try_lock() {
    auto permit = permit_.try_acquire();
    if (!permit) return std::nullopt;
    return SyncLockGuard(std::move(*permit));
  }

  bool is_locked() const { return permit_.available() == 0; }

 private:
  Semaphore permit_{1};
};

}  // namespace orvex::runtime
