// app_paths: the launcher's data folder and its five sub-folders, created on the way.
#pragma once

#include <expected>
#include <string>

#include "app/commands/app_handle.hpp"
#include "base/records/results.hpp"

namespace orvex::utility {

std::expected<records::AppPaths, std::string> app_paths(const commands::AppHandle& app);

}  // namespace orvex::utility
