// Gzip decoding over another reader, through an input buffer of a size the caller picks (8 KiB
// unless told). Members that follow one another
// are decoded as one stream; bytes after the last member that do not start a new one are ignored.
// An error (corrupt data, a stream that ends early) stays: every later read answers it again.
#pragma once

#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "base/archive/byte_reader.hpp"

namespace orvex::archive {

inline constexpr std::size_t kGzipInputBuffer = 8 * 1024;

class GzipReader final : public ByteReader {
 public:
  explicit GzipReader(ByteReader& source, std::size_t input_buffer = kGzipInputBuffer);

  std::expected<std::size_t, std::string> read(std::span<std::byte> buffer) override;

 private:
  struct Inflater {
    z_stream stream{};
    bool live = false;
    Inflater() = default;
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater();
  };

  // Refills the input buffer when it is empty; false on a source error (kept in error_).
  bool refill();

  ByteReader* source_;
  // Both on the heap: zlib keeps pointers into them, and the reader may move.
  std::unique_ptr<Inflater> inflater_;
  std::vector<unsigned char> input_;
  bool source_done_ = false;
  bool finished_ = false;
  std::string error_;
};

}  // namespace orvex::archive
