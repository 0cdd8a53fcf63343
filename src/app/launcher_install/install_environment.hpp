// What the install rules read from outside: the environment (folder variables) and the clock.
#pragma once

#include "base/platform/clock.hpp"
#include "base/platform/env.hpp"

namespace orvex::launcher_install {

struct InstallEnvironment {
  platform::EnvLookup env = platform::process_env();
  const platform::Clock* clock = &platform::system_clock();
};

}  // namespace orvex::launcher_install
