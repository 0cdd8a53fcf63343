// One file the transfer fetches: where from, under which relative path, and what it must be.
#pragma once

#include <cstdint>
#include <string>

namespace orvex::transfer {

struct DownloadJob {
  std::string url;
  std::string path;    // the manifest path with "/" separators
  std::string sha256;  // the manifest's text unchanged: compared byte for byte
  std::uint64_t size = 0;

  bool operator==(const DownloadJob&) const = default;
};

}  // namespace orvex::transfer
