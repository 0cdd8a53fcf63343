// The delta bundle's reader chain over hostile bytes: gzip (when the input starts like gzip) under a
// byte budget, then our tar reader, walking every entry and reading its data to the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/archive/byte_reader.hpp"
#include "sync/bundle/capped_reader.hpp"
#include "base/archive/gzip_reader.hpp"
#include "base/archive/tar_reader.hpp"

namespace {

class MemoryReader final : public orvex::archive::ByteReader {
 public:
  explicit MemoryReader(std::span<const std::uint8_t> data) : data_(data) {}
  std::expected<std::size_t, std::string> read(std::span<std::byte> buffer) override {
    const std::size_t n = std::min(buffer.size(), data_.size() - at_);
    if (n) std::memcpy(buffer.data(), data_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

void walk(orvex::archive::ByteReader& source) {
  orvex::archive::TarReader tar(source);
  std::byte buffer[4096];
  for (int entries = 0; entries < 10000; ++entries) {
    auto entry = tar.next_entry();
    if (!entry || !*entry) return;
    // Read some entries whole and leave others for next_entry to pass over.
    if ((*entry)->size % 2 == 0) {
      for (;;) {
        auto n = tar.data().read(buffer);
        if (!n || *n == 0) break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryReader raw(std::span(data, size));
  if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) {
    orvex::archive::GzipReader gzip(raw);
    orvex::bundle::CappedReader capped(gzip, 8u << 20);
    walk(capped);
  } else {
    walk(raw);
  }
  return 0;
}
