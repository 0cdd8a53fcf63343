// One installed file still to be hashed during a verification.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvex::verify {

// A large verification holds one job per file, so a job copies none of the manifest's text: its path
// and digest view the manifest (or the survey's own copy of a path whose "\" it turned). Whoever
// holds the jobs keeps what they view alive.
struct HashJob {
  std::string_view rel;              // normalised manifest path, as reported
  // Where the install join put it, as the system's path text. Not a std::filesystem::path: a path
  // keeps a list of its components besides its text.
  std::string absolute;
  std::string_view expected_sha256;  // the manifest's text, untouched: compared byte for byte
  std::uint64_t size = 0;            // length on disk (else the manifest's); only feeds the progress total
};

}  // namespace orvex::verify
