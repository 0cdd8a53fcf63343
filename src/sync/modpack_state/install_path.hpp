// Where the modpack lives: the page proposes a stable `…/<slug>/current` folder; an install of the
// same manifest made earlier in a sibling folder keeps being used when `current` holds none.
#pragma once

#include <expected>
#include <string>

#include "sync/paths/path_guards.hpp"
#include "sync/modpack_state/modpack_path_request.hpp"

namespace orvex::modpack_state {

inline constexpr std::string_view kStableDirName = "current";

// The chosen folder's canonical path as (lossy UTF-8) text, confined to `roots`. Only reads the file
// system; the confinement may create the data folder and its standard sub-folders.
std::expected<std::string, std::string> resolve_modpack_install_dir(const paths::AllowedRoots& roots,
                                                                   const records::ModpackPathRequest& request);

}  // namespace orvex::modpack_state
