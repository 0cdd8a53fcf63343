/*
 * Checks when a mutex that owns its data becomes poisoned: through an exception that unwinds a
 * live guard, or through poison(). From then on lock and try_lock return an error in place of a
 * guard.
 */
#include "base/runtime/poison_mutex.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace orvex::runtime {
namespace {

TEST(PoisonMutexTest, ExceptionLeavingTheCriticalSectionPoisons) {
  PoisonMutex<std::string> state("before");
  try {
    // Declared inside the try block, so unwinding destroys the guard before the handler runs.
    auto guard = state.lock().value();
    *guard = "half";
    throw std::runtime_error("writer failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(state.is_poisoned());
  EXPECT_EQ(state.lock().error(), LockError::Poisoned);
  EXPECT_EQ(state.try_lock().error(), LockError::Poisoned);
}

TEST(PoisonMutexTest, NormalExitsDoNotPoison) {
  PoisonMutex<int> state(1);
  { **state.lock() = 2; }
  // Taken and released inside a destructor run by unwinding: that holder did not fail.
  struct LocksOnUnwind {
    PoisonMutex<int>& m;
    // The exception was already in flight when this lock was taken, so it does not count against
    // this holder. The value goes from 2 to 3.
    ~LocksOnUnwind() { **m.lock() += 1; }
  };
  try {
    LocksOnUnwind on_unwind{state};
    throw 1;
  } catch (int) {
  }
  EXPECT_FALSE(state.is_poisoned());
  EXPECT_EQ(**state.lock(), 3);
}

TEST(PoisonMutexTest, TryLockOnAHeldMutexWouldBlock) {
  PoisonMutex<int> state(0);
  auto held = state.lock();
  ASSERT_TRUE(held.has_value());
  // The attempt comes from a second thread, while held stays alive here until after the join.
  std::thread other([&] { EXPECT_EQ(state.try_lock().error(), LockError::WouldBlock); });
  other.join();
}

TEST(PoisonMutexTest, ExplicitPoison) {
  PoisonMutex<int> state;
  state.poison();
  EXPECT_EQ(state.lock().error(), LockError::Poisoned);
}

}  // namespace
}  // namespace orvex::runtime
