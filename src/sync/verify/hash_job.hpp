// One installed file still to be hashed during a verification.
#pragma once

#include <cstdint>
#include <string>

namespace orvex::verify {

struct HashJob {
  std::string rel;                // normalised manifest path, as reported
  // Where the install join put it, as the system's path text. Not a std::filesystem::path: a large
  // verification holds one job per file, and a path keeps a list of its components besides its text.
  std::string absolute;
  std::string expected_sha256;    // the manifest's text, untouched: compared byte for byte
  std::uint64_t size = 0;         // length on disk (else the manifest's); only feeds the progress total
};

}  // namespace orvex::verify
