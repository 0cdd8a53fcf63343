/*
 * Converts the kernel's RAM total to MiB, widening to 64 bits before multiplying by the unit size.
 */
#include "game/launch/system_memory.hpp"

#include <sys/sysinfo.h>

namespace orvex::launch {

std::uint64_t total_memory_mb() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  return (static_cast<std::uint64_t>(info.totalram) * info.mem_unit) >> 20;
}

}  // namespace orvex::launch
