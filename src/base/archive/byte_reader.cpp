/*
 * Repeats short reads until the buffer is full or the source ends.
 */
#include "base/archive/byte_reader.hpp"

#include "base/error/try.hpp"

namespace orvex::archive {

std::expected<std::size_t, std::string> read_fully(ByteReader& reader, std::span<std::byte> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const std::size_t n = ORVEX_TRY(reader.read(buffer.subspan(filled)));
    // The buffer passed is never empty here, so zero can only mean the end.
    if (n == 0) break;
    filled += n;
  }
  return filled;
}

}  // namespace orvex::archive
