// Bounded waits for what another thread brings: a task's end, a state another thread sets.
//
// When it does not come within its bound, the test fails naming what it waited for, and the
// program ends there: the thread still waiting holds the pool (or the locals) that the test's own
// end would wait on in turn, and that wait would have no bound.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "base/runtime/task.hpp"

namespace orvex::test {

inline constexpr std::chrono::milliseconds kThreadWaitBound = std::chrono::seconds(30);

[[noreturn]] inline void abandon_test(std::string_view what, std::chrono::milliseconds bound) {
  ADD_FAILURE() << what << " never came within " << std::chrono::duration<double>(bound).count()
                << " s; the program ends here, with the thread still waiting";
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}

// Whether `reached` holds within `bound`, checked every `every`. For a wait whose caller reports the
// miss itself, once nothing is left waiting on it: a child to kill first, a check that answers what
// went wrong, a gate to open so that the threads behind it end.
inline bool reached_within(const std::function<bool()>& reached, std::chrono::milliseconds bound,
                           std::chrono::milliseconds every = std::chrono::milliseconds(1)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!reached()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

// Waits until `reached` holds (checked every millisecond); abandons the test after `bound`.
inline void wait_for_state(const std::function<bool()>& reached, std::string_view what,
                           std::chrono::milliseconds bound = kThreadWaitBound) {
  if (!reached_within(reached, bound)) abandon_test(what, bound);
}

// The task's outcome once it has ended; abandons the test after `bound`.
template <class T>
std::expected<T, std::string> join_within(runtime::TaskHandle<T>& task, std::string_view what,
                                          std::chrono::milliseconds bound = kThreadWaitBound) {
  wait_for_state([&] { return task.is_finished(); }, what, bound);
  return task.join();
}
template <class T>
std::expected<T, std::string> join_within(runtime::TaskHandle<T>&& task, std::string_view what,
                                          std::chrono::milliseconds bound = kThreadWaitBound) {
  return join_within(task, what, bound);
}

}  // namespace orvex::test
