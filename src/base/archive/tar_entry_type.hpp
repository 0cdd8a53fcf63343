// The kind of a tar entry, from its header's type flag, and the name a log line gives it.
#pragma once

#include <cstdint>
#include <string>

namespace orvex::archive {

enum class TarEntryType {
  Regular,        // '0' or NUL
  Link,           // '1'
  Symlink,        // '2'
  Char,           // '3'
  Block,          // '4'
  Directory,      // '5'
  Fifo,           // '6'
  Continuous,     // '7', contiguous file
  GNULongName,    // 'L'
  GNULongLink,    // 'K'
  GNUSparse,      // 'S'
  XHeader,        // 'x', pax attributes of the next entry
  XGlobalHeader,  // 'g', pax attributes of the whole archive
  Other,
};

TarEntryType tar_entry_type(std::uint8_t flag);

// "Symlink", "GNUSparse", ...; an unknown flag shows its byte value, "Other(86)".
std::string tar_entry_type_name(TarEntryType type, std::uint8_t flag);

}  // namespace orvex::archive
