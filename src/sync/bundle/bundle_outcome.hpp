// What one extraction placed, verified, in the staging folder.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace orvex::bundle {

struct BundleOutcome {
  std::set<std::string> served_paths;
  // Expected sizes of the served paths, each counted once; saturates at 2^64 - 1.
  std::uint64_t served_bytes = 0;

  bool operator==(const BundleOutcome&) const = default;
};

}  // namespace orvex::bundle
