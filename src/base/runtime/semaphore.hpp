// A counting semaphore whose permits are RAII values that may be moved to, and released on, any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace orvex::runtime {

namespace detail {
struct SemaphoreState {
  std::mutex mutex;
  std::condition_variable released;
  std::size_t permits = 0;

  void give_back(std::size_t n);
};
}  // namespace detail

// One permit, handed back when it is destroyed. Keeps the semaphore's state alive, so a permit may
// outlive the Semaphore object it came from.
class SemaphorePermit {
 public:
  SemaphorePermit(SemaphorePermit&& other) noexcept : state_(std::move(other.state_)) {}
  SemaphorePermit& operator=(SemaphorePermit&& other) noexcept;
  SemaphorePermit(const SemaphorePermit&) = delete;
  SemaphorePermit& operator=(const SemaphorePermit&) = delete;
  ~SemaphorePermit() { release(); }

  // Hands the permit back now (nothing when already released or moved from).
  void release();

 private:
  friend class Semaphore;
  explicit SemaphorePermit(std::shared_ptr<detail::SemaphoreState> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::SemaphoreState> state_;
};

class Semaphore {
 public:
  explicit Semaphore(std::size_t permits);
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Waits until a permit is free.
  SemaphorePermit acquire();
  // Never waits: empty when no permit is free.
  std::optional<SemaphorePermit> try_acquire();
  // Permits free right now.
  std::size_t available() const;
  void add_permits(std::size_t n);

 private:
  std::shared_ptr<detail::SemaphoreState> state_;
};

}  // namespace orvex::runtime
