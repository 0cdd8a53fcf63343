// What the extraction may serve: every planned file by its relative path ("/" separators).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace orvex::bundle {

struct WantedFile {
  std::uint64_t size = 0;
  std::string sha256;  // the manifest's text unchanged; compared byte for byte
};

using WantedMap = std::unordered_map<std::string, WantedFile>;

}  // namespace orvex::bundle
