// What the install rules read from outside: the environment (folder variables) and the clock.
#pragma once

#include "platform/clock.hpp"
#include "platform/env.hpp"

namespace orvex::install {

struct InstallEnvironment {
  platform::EnvLookup env = platform::process_env();
  const platform::Clock* clock = &platform::system_clock();
};

}  // namespace orvex::install
