/*
 * Hands out one shared SystemClock, built on the first call.
 */
#include "base/platform/clock.hpp"

namespace orvex::platform {

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace orvex::platform
