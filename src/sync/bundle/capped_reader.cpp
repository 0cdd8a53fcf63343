/*
 * Forwards reads to an inner reader and charges the bytes received to a budget.
 */
#include "sync/bundle/capped_reader.hpp"

#include <algorithm>

#include "base/error/try.hpp"

namespace orvex::bundle {

std::expected<std::size_t, std::string> CappedReader::read(std::span<std::byte> buffer) {
  if (remaining_ == 0) return std::unexpected(std::string(kBudgetSpentText));
  // With 10 bytes left and a 4,096-byte buffer, 10 are requested.
  const auto limit = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer.size()));
  const std::size_t n = ORVEX_TRY(inner_->read(buffer.first(limit)));
  remaining_ -= n;
  return n;
}

}  // namespace orvex::bundle
