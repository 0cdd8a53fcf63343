// app_paths: the launcher's data folder and its five sub-folders, created on the way.
#pragma once

#include <expected>
#include <string>

#include "base/platform/dirs.hpp"
#include "app/utility/utility_records.hpp"

namespace orvex::utility {

std::expected<records::AppPaths, std::string> app_paths(const platform::DataDir& data_dir);

}  // namespace orvex::utility
