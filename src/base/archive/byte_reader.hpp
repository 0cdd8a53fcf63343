// The one operation the extraction's reader chain is built on: file -> gzip -> budget -> tar.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>

namespace orvex::archive {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Fills the front of `buffer` with up to its size of bytes and answers the count; 0 only at the
  // end of the data (or for an empty buffer). The error is the layer's own text.
  virtual std::expected<std::size_t, std::string> read(std::span<std::byte> buffer) = 0;
};

// Reads until `buffer` is full or the data ends; answers the count.
std::expected<std::size_t, std::string> read_fully(ByteReader& reader, std::span<std::byte> buffer);

}  // namespace orvex::archive
