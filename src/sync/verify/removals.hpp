// Removing, after a sync, the files the new manifest no longer has: those the previous install
// record lists, and those a manifest delta declares removed. Only files are ever deleted: a
// directory at such a path is never removed.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "sync/verify/manifest_paths.hpp"

namespace orvex::verify {

// Deletes every file of the previous record's `files` that `platform_paths` lacks (all of them
// when the set is empty). Stops at the first refused join or failed deletion (a directory there
// included) with its text; files deleted before stay deleted. No record: 0.
std::expected<std::size_t, std::string> remove_stale_files(const std::filesystem::path& install_root,
                                                           const ManifestPathSet& platform_paths);

// Deletes the delta's removed paths that `platform_paths` lacks. A path outside the root is logged
// and skipped; so is anything that is not a regular file. A failed deletion stops the step.
std::expected<std::size_t, std::string> remove_delta_removed_files(const std::filesystem::path& install_root,
                                                                   const std::unordered_set<std::string>& removed,
                                                                   const ManifestPathSet& platform_paths);

}  // namespace orvex::verify
