// How a file is cut into ranged requests: one request up to 1 MiB, four ranges up to 16 MiB, eight
// above, never shorter than 256 KiB, the remainder in one more range.
#pragma once

#include <cstdint>
#include <vector>

namespace orvex::transfer {

inline constexpr std::uint64_t kSingleRequestMax = 1'048'576;
inline constexpr std::uint64_t kFourRangesMax = 16'777'216;
inline constexpr std::uint64_t kMinChunk = 262'144;

struct ByteSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // exclusive

  bool operator==(const ByteSpan&) const = default;
};

// The range length of a file above 1 MiB.
std::uint64_t chunk_length(std::uint64_t size);

// The ranges of one attempt: one [0, size) up to 1 MiB, else ranges of chunk_length(size).
std::vector<ByteSpan> chunk_plan(std::uint64_t size);

}  // namespace orvex::transfer
