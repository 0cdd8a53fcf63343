// Where and how the launcher is installed, as the page's `get_install_location` reports it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/platform/env.hpp"
#include "app/launcher_install/install_location_info.hpp"

namespace orvex::launcher_install {

inline constexpr std::string_view kUnknown = "unknown";

// The configured version, or "0.0.0" when the build has none.
std::string_view configured_version();

// Under ProgramFiles, ProgramFiles(x86), or LOCALAPPDATA / Programs (whole components, each
// variable only when set and valid UTF-8). Over text so that Windows paths can be judged anywhere.
bool is_standard_location(std::string_view executable, const platform::EnvLookup& env);

// `install_date` of the roaming install record, else (only when that one cannot be read) of the
// copy beside the executable; "unknown" when no readable text is a valid record.
std::string read_install_date(const std::filesystem::path& executable, const platform::EnvLookup& env);

// Never fails: problems show as "unknown", empty texts and false.
records::InstallLocationInfo read_install_location(std::string_view own_version,
                                                   const std::expected<std::filesystem::path, std::string>& executable,
                                                   const platform::EnvLookup& env);
records::InstallLocationInfo read_install_location(std::string_view own_version);

// The command body: the running executable and the configured version.
records::InstallLocationInfo get_install_location();

}  // namespace orvex::launcher_install
