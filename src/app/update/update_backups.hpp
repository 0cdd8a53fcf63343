// The backups of earlier hand-offs: one folder per hand-off under the backup root, with its helper
// log beside it. Only the newest few folders are kept.
#pragma once

#include <cstddef>
#include <filesystem>

namespace orvex::update {

// Keeps the `keep` most recently modified real folders of `root` (links do not count and are left
// alone, as are the log files); deletes the others with their content. Failures are passed over.
void prune_update_backups(const std::filesystem::path& root, std::size_t keep);

}  // namespace orvex::update
