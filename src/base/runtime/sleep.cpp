#include "base/runtime/sleep.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace orvex::runtime {

void sleep_for(std::chrono::steady_clock::duration duration) { std::this_thread::sleep_for(duration); }

bool sleep_for(std::chrono::steady_clock::duration duration, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  // Nothing else notifies this condition: the wait ends on the stop request or on the timeout.
  woken.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace orvex::runtime
