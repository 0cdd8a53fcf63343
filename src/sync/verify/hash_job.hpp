// One installed file still to be hashed during a verification.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace orvex::verify {

struct HashJob {
  std::string rel;                // normalised manifest path, as reported
  std::filesystem::path absolute; // where the install join put it
  std::string expected_sha256;    // the manifest's text, untouched: compared byte for byte
  std::uint64_t size = 0;         // length on disk (else the manifest's); only feeds the progress total
};

}  // namespace orvex::verify
