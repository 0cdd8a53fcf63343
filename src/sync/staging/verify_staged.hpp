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

// The same check on up to 8 threads, which take the files one at a time, largest first: the first
// failure in plan order is still the answer (every file before a known failure is still checked).
std::expected<void, std::string> verify_staged_in_parallel(const std::filesystem::path& staging_dir,
                                                           std::span<const records::ManifestFile> planned);

}  // namespace orvex::staging
