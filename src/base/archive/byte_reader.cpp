#include "base/archive/byte_reader.hpp"

namespace orvex::archive {

std::expected<std::size_t, std::string> read_fully(ByteReader& reader, std::span<std::byte> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    auto n = reader.read(buffer.subspan(filled));
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n == 0) break;
    filled += *n;
  }
  return filled;
}

}  // namespace orvex::archive
