// The wall clock behind an interface, so that time-dependent rules can be tested with a fixed time.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace orvex::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

// A clock that only moves when told to; safe to read from several threads.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::chrono::system_clock::time_point start = {}) { set(start); }

  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::time_point(std::chrono::system_clock::duration(ticks_.load()));
  }
  void set(std::chrono::system_clock::time_point time) { ticks_.store(time.time_since_epoch().count()); }
  void advance(std::chrono::system_clock::duration by) { ticks_.fetch_add(by.count()); }

 private:
  std::atomic<std::chrono::system_clock::rep> ticks_{0};
};

// The process-wide real clock.
Clock& system_clock();

// The monotonic clock, where a rule measures elapsed time (progress events, transfer rates): a
// function, so that a test hands one that answers the instants it wants.
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// The real monotonic clock, what an empty SteadyNow stands for.
inline std::chrono::steady_clock::time_point real_steady_now() { return std::chrono::steady_clock::now(); }

}  // namespace orvex::platform
