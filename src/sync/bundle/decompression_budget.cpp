/*
 * Computes a decompression limit from planned sizes, clamping at the maximum so that huge inputs
 * cannot wrap round to a small limit.
 */
#include "sync/bundle/decompression_budget.hpp"

#include <limits>

namespace orvex::bundle {

namespace {
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// Above this, 1,024 x N no longer fits in 64 bits.
constexpr std::uint64_t kMaxEntriesBeforeOverflow = (std::uint64_t{1} << 54) - 1;
}  // namespace

// Compares before adding, as a + b could already have wrapped.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }

std::uint64_t decompression_budget(std::uint64_t wanted_bytes, std::uint64_t entries) {
  const std::uint64_t framing = entries > kMaxEntriesBeforeOverflow ? kMax : entries * kBudgetPerEntry;
  // Two files totalling 3,000 bytes give 3,000 + 2,048 + 16,777,216 = 16,782,264.
  return saturating_add(saturating_add(wanted_bytes, framing), kBudgetSlack);
}

std::uint64_t decompression_budget(const WantedMap& wanted) {
  std::uint64_t total = 0;
  for (const auto& [path, file] : wanted) total = saturating_add(total, file.size);
  return decompression_budget(total, wanted.size());
}

}  // namespace orvex::bundle
