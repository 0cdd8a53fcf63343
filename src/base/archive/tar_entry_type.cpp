/*
 * Maps a tar header's type byte to an enum value and that value to a display name. The raw byte is
 * passed along for naming because Other alone does not tell which flag was met.
 */
#include "base/archive/tar_entry_type.hpp"

#include <fmt/format.h>

namespace orvex::archive {

TarEntryType tar_entry_type(std::uint8_t flag) {
  switch (flag) {
    // Old archives mark a regular file with a NUL byte instead of '0', so both are accepted.
    case '\0':
    case '0': return TarEntryType::Regular;
    case '1': return TarEntryType::Link;
    case '2': return TarEntryType::Symlink;
    case '3': return TarEntryType::Char;
    case '4': return TarEntryType::Block;
    case '5': return TarEntryType::Directory;
    case '6': return TarEntryType::Fifo;
    case '7': return TarEntryType::Continuous;
    // In the GNU format, 'L' and 'K' entries carry a long name or link target for the entry that
    // follows.
    case 'L': return TarEntryType::GNULongName;
    case 'K': return TarEntryType::GNULongLink;
    case 'S': return TarEntryType::GNUSparse;
    case 'x': return TarEntryType::XHeader;
    case 'g': return TarEntryType::XGlobalHeader;
    default: return TarEntryType::Other;
  }
}

std::string tar_entry_type_name(TarEntryType type, std::uint8_t flag) {
  switch (type) {
    case TarEntryType::Regular: return "Regular";
    case TarEntryType::Link: return "Link";
    case TarEntryType::Symlink: return "Symlink";
    case TarEntryType::Char: return "Char";
    case TarEntryType::Block: return "Block";
    case TarEntryType::Directory: return "Directory";
    case TarEntryType::Fifo: return "Fifo";
    case TarEntryType::Continuous: return "Continuous";
    case TarEntryType::GNULongName: return "GNULongName";
    case TarEntryType::GNULongLink: return "GNULongLink";
    case TarEntryType::GNUSparse: return "GNUSparse";
    case TarEntryType::XHeader: return "XHeader";
    case TarEntryType::XGlobalHeader: return "XGlobalHeader";
    // Breaks out instead of returning, to reach the one line that uses the flag: 'V' gives
    // "Other(86)".
    case TarEntryType::Other: break;
  }
  return fmt::format("Other({})", flag);
}

}  // namespace orvex::archive
