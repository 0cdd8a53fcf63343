// How many decompressed bytes a bundle may yield: the planned sizes, 1 KiB of tar framing per
// planned file and 16 MiB of slack. Everything saturates at 2^64 - 1.
#pragma once

#include <cstdint>

#include "sync/bundle/wanted_file.hpp"

namespace orvex::bundle {

inline constexpr std::uint64_t kBudgetSlack = 16ull * 1024 * 1024;
inline constexpr std::uint64_t kBudgetPerEntry = 1024;

// `wanted_bytes` is the (already saturated) sum S of the sizes, `entries` the count N.
std::uint64_t decompression_budget(std::uint64_t wanted_bytes, std::uint64_t entries);
std::uint64_t decompression_budget(const WantedMap& wanted);

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);

}  // namespace orvex::bundle
