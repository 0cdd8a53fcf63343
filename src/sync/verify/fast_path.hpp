// The fast path of a verification: a file whose size and modification second are those the install
// record saw when the last install finished, and whose digest in the manifest is still the one the
// record installed, is trusted without being read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "sync/verify/file_stat.hpp"
#include "sync/verify/local_install_manifest.hpp"

namespace orvex::verify {

struct RecordedFile {
  std::uint64_t size;
  std::uint64_t mtime;                // whole seconds since the Unix epoch
  std::optional<std::string> sha256;  // the digest the record installed
};
// Keyed by rel.
using FastPathTable = std::unordered_map<std::string, RecordedFile>;

// The record's entries with both a size and a time, their paths normalised like a rel; a later
// duplicate replaces an earlier one.
FastPathTable fast_path_table(const records::LocalInstallManifest& record);

// Whether the record vouches for the file at `rel`: the recorded size is both the manifest's and
// the one on disk, the recorded digest is byte for byte the manifest's, and the modification second
// on disk is the recorded one (a time before the epoch never is). The manifest's size and digest
// count because a new manifest may change a file whose record and disk still agree with each other,
// keeping its length.
bool trusted_by_record(const FastPathTable& table, const std::string& rel, std::uint64_t manifest_size,
                       std::string_view manifest_sha256, const FileStat& on_disk);

}  // namespace orvex::verify
