// The machine's total physical memory, for the automatic maximum heap.
#pragma once

#include <cstdint>

namespace orvex::launch {

// In MiB (bytes shifted right by 20); 0 when the system cannot tell.
std::uint64_t total_memory_mb();

}  // namespace orvex::launch
