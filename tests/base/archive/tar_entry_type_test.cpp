// The names a log line gives each kind of tar entry.
#include "base/archive/tar_entry_type.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace orvex::archive {
namespace {

// Checks the name given to each tar type flag, with '0' and the NUL byte both regular files.
TEST(TarEntryTypeName, NamesOfTheRefusedKinds) {
  struct Case {
    char flag;
    const char* name;
  };
  const std::vector<Case> cases = {
      {'0', "Regular"},    {'\0', "Regular"},  {'1', "Link"},          {'2', "Symlink"},
      {'3', "Char"},       {'4', "Block"},     {'5', "Directory"},     {'6', "Fifo"},
      {'7', "Continuous"}, {'S', "GNUSparse"}, {'g', "XGlobalHeader"}, {'V', "Other(86)"},
  };
  for (const auto& c : cases) {
    const auto flag = static_cast<std::uint8_t>(c.flag);
    // The flag is passed beside the type because an unknown kind shows its number: 'V' is 86,
    // hence "Other(86)".
    EXPECT_EQ(tar_entry_type_name(tar_entry_type(flag), flag), c.name) << int(flag);
  }
}

}  // namespace
}  // namespace orvex::archive
