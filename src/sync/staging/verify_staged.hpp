// The check between the transfer and the apply: every planned file is in the staging folder with
// the manifest's size and SHA-256. It only reads; the first failure is the answer.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "sync/manifest/manifest_sections.hpp"

namespace orvex::staging {

std::expected<void, std::string> verify_staged_files(const std::filesystem::path& staging_dir,
                                                     std::span<const records::ManifestFile> planned);

// The same check over contiguous slices of the plan of about equal bytes, one thread each (at most
// 8): the first failure in plan order is still the answer, since each slice reports its own first one.
std::expected<void, std::string> verify_staged_in_parallel(const std::filesystem::path& staging_dir,
                                                           std::span<const records::ManifestFile> planned);

}  // namespace orvex::staging
