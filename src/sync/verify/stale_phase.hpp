// The stale list of a verification: what the previous install record lists, the manifest no longer
// has, and the disk still holds. Also the one way a verification reads that record.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sync/manifest/manifest_sections.hpp"
#include "sync/verify/fast_path.hpp"
#include "sync/verify/install_record_view.hpp"

namespace orvex::verify {

using RecordRead = std::expected<InstallRecordView, std::string>;

// None when the install root has no record (nothing at its name); otherwise the reader's answer,
// its failure included. A link at the record's name is a failure, never followed.
std::optional<RecordRead> read_record_if_present(const std::filesystem::path& install_root);

// The same, a record that cannot be read being none, with a WARN saying so: the verification then
// hashes every file and finds nothing stale rather than fail until the file is mended by hand.
std::optional<RecordRead> readable_record_if_present(const std::filesystem::path& install_root);

// The record's `files` texts, in its order and as stored, that no file of `files` has as rel and
// whose entry exists under the root (joined the way the stale removal joins it, "\" as "/"). No
// record: nothing is stale. A record that could not be read is the answer's error, whatever the
// fast path made of it. Long lists are compared on up to `threads` threads. `surveyed`, when given,
// is the fast-path table of this record that survey_install saw every file of `files` through: its
// notes answer for most texts without comparing them with the manifest's.
std::expected<std::vector<std::string>, std::string> stale_phase(std::optional<RecordRead> record,
                                                                 std::span<const records::ManifestFile* const> files,
                                                                 const std::filesystem::path& install_root,
                                                                 std::size_t threads,
                                                                 const FastPathTable* surveyed = nullptr);
std::expected<std::vector<std::string>, std::string> stale_phase(std::optional<RecordRead> record,
                                                                 std::span<const records::ManifestFile> files,
                                                                 const std::filesystem::path& install_root);

}  // namespace orvex::verify
