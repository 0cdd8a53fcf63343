// The install root the player chose, as one confinement reads it for a given data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvex::paths {

// settings.general.installRoot of the page's store that lives in `data_dir`, trimmed; nothing when
// it is absent, not a string or blank. When that store is open in the process, its memory is read,
// so a change in the page counts before it is saved; otherwise its file is read.
std::optional<std::string> install_root_setting(const std::filesystem::path& data_dir);

}  // namespace orvex::paths
