// A streaming reader of tar archives (ustar, GNU and pax forms) over any byte reader.
//
// Written here rather than taken from libarchive because the extraction refuses contiguous ('7')
// and GNU-sparse ('S') entries, and libarchive presents both as regular files. GNU long names and
// pax `path` / `size` records are applied to the entry that follows them; the archive ends at the
// first all-zero block (or cleanly at a block boundary). Nothing of an entry is held in memory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/archive/byte_reader.hpp"
#include "base/archive/tar_entry_type.hpp"

namespace orvex::archive {

inline constexpr std::size_t kTarBlock = 512;
// A long name or pax header beyond this is no path we would ever accept.
inline constexpr std::uint64_t kTarMetadataLimit = 1024 * 1024;

struct TarEntry {
  TarEntryType type = TarEntryType::Regular;
  std::uint8_t type_flag = '0';
  std::string path;  // raw bytes, up to the first NUL; not checked as UTF-8 here
  std::uint64_t size = 0;
  std::optional<std::uint32_t> mode;  // permission bits of the header; none when unreadable
  std::string link_target;  // hard and symbolic links: the header's link name
};

class TarReader {
 public:
  explicit TarReader(ByteReader& source);

  // Passes over what is left of the current entry's data, then reads the next header. None at the
  // end of the archive; the error says why no entry could be read (broken header, a short stream,
  // or the text of the reader below).
  std::expected<std::optional<TarEntry>, std::string> next_entry();

  // The current entry's data: ends after its size, fails when the stream stops short of it.
  ByteReader& data() { return data_; }

 private:
  class EntryData final : public ByteReader {
   public:
    explicit EntryData(TarReader& owner) : owner_(&owner) {}
    std::expected<std::size_t, std::string> read(std::span<std::byte> buffer) override;

   private:
    TarReader* owner_;
  };

  using Block = std::array<std::byte, kTarBlock>;

  std::expected<void, std::string> skip(std::uint64_t bytes);
  // Reads a whole block; false at a clean end (nothing read).
  std::expected<bool, std::string> read_block(Block& block);
  // A metadata entry's data (long name, pax records), with its padding.
  std::expected<std::string, std::string> read_metadata(std::uint64_t size);

  ByteReader* source_;
  EntryData data_;
  std::uint64_t remaining_ = 0;  // data bytes of the current entry not yet read
  std::uint64_t padding_ = 0;    // then up to the next block boundary
  bool ended_ = false;
};

}  // namespace orvex::archive
