// The folders a path from the page may lead to, as the commands hand them to the path guards: the
// application's data folder and the install root the player chose, which the page keeps in its store.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/commands/app_handle.hpp"
#include "sync/paths/path_guards.hpp"

namespace orvex::commands {

// settings.general.installRoot of the page's store that lives in `data_dir`, trimmed; nothing when
// it is absent, not a string or blank. When that store is open in the process, its memory is read,
// so a change in the page counts before it is saved; otherwise its file is read.
std::optional<std::string> install_root_setting(const std::filesystem::path& data_dir);

// The data folder of `app` and the install root set in its store, read at each call so that a
// change of the setting counts at the next confinement.
paths::AllowedRoots allowed_roots(const AppHandle& app);

}  // namespace orvex::commands
