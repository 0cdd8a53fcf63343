// Copies of an install left beside it by an update: `<name>.old`, `<name>.bak`, `<name>.old-…`,
// `<name>.bak-…`.
#pragma once

#include <filesystem>
#include <string_view>

namespace orvex::launcher_install {


// Whether `entry` (a sibling's name) is a backup of `name`; case-sensitive.
bool is_launcher_backup_name(std::string_view entry, std::string_view name);

// Deletes every backup of `path` beside it: folders with their content, anything else (a link
// included) as a file. Every failure is ignored.
void cleanup_old_launcher_backups(const std::filesystem::path& path);

}  // namespace orvex::launcher_install
