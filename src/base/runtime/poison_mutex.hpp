// A mutex over a value that becomes poisoned when an exception leaves a critical section.
//
// The launcher reports a poisoned lock ("State lock poisoned", "launcher lock state poisoned", ...)
// instead of carrying on with a value that a failed writer may have left half-changed. Every shared
// state of the program uses this one type.
#pragma once

#include <exception>
#include <expected>
#include <mutex>
#include <utility>

namespace orvex::runtime {

// What a command answers when a shared state's lock is poisoned.
inline constexpr const char* kStateLockPoisoned = "State lock poisoned";

// Why a lock could not be had: poisoned by an earlier holder, or (try_lock only) held by someone.
enum class LockError { Poisoned, WouldBlock };

template <class T>
class PoisonMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_at_entry_(other.exceptions_at_entry_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    ~Guard() {
      // Leaving during stack unwinding means the holder failed half-way: mark the value suspect.
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_at_entry_) {
        owner_->poisoned_ = true;
      }
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }
    T& get() const { return owner_->value_; }

   private:
    friend class PoisonMutex;
    Guard(PoisonMutex* owner, std::unique_lock<std::mutex> lock)
        : owner_(owner), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}

    PoisonMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  PoisonMutex() = default;
  explicit PoisonMutex(T value) : value_(std::move(value)) {}
  PoisonMutex(const PoisonMutex&) = delete;
  PoisonMutex& operator=(const PoisonMutex&) = delete;

  // Blocks until the mutex is free; answers Poisoned (with the mutex released) when it is poisoned.
  std::expected<Guard, LockError> lock() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (poisoned_) return std::unexpected(LockError::Poisoned);
    return Guard(this, std::move(lock));
  }

  // Never waits: WouldBlock when another holder has the mutex.
  std::expected<Guard, LockError> try_lock() {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return std::unexpected(LockError::WouldBlock);
    if (poisoned_) return std::unexpected(LockError::Poisoned);
    return Guard(this, std::move(lock));
  }

  bool is_poisoned() {
    std::lock_guard<std::mutex> lock(mutex_);
    return poisoned_;
  }

  // For tests and for the rare caller that must reach a value whatever happened to it.
  void poison() {
    std::lock_guard<std::mutex> lock(mutex_);
    poisoned_ = true;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

}  // namespace orvex::runtime
