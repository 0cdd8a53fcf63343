/*
 * Cuts a size into adjoining half-open ranges that cover it exactly.
 */
#include "net/transfer/chunk_plan.hpp"

#include <algorithm>

namespace orvex::transfer {

std::uint64_t chunk_length(std::uint64_t size) {
  // Division rounds down: 1,048,577 bytes give four ranges of 262,144 and a fifth of one byte.
  const std::uint64_t c = size <= kFourRangesMax ? size / 4 : size / 8;
  return c <= kMinChunk ? kMinChunk : c;
}

std::vector<ByteSpan> chunk_plan(std::uint64_t size) {
  if (size <= kSingleRequestMax) return {ByteSpan{0, size}};
  const std::uint64_t c = chunk_length(size);
  std::vector<ByteSpan> spans;
  for (std::uint64_t start = 0; start < size; start += c) spans.push_back({start, std::min(start + c, size)});
  return spans;
}

}  // namespace orvex::transfer
