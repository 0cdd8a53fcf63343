/*
 * Derives the budget from the soft descriptor limit: 1024 gives 256, 40 is raised to 16, 100000 is
 * cut to 4096.
 */
#include "base/platform/descriptor_budget.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace orvex::platform {

std::size_t folder_descriptor_budget() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
  return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur) / 4, 16, 4096);
}

}  // namespace orvex::platform
