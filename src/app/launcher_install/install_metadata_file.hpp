// The install record `.orvex-install.json` in the roaming application-data folder.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/launcher_install/install_environment.hpp"
#include "app/launcher_install/install_metadata.hpp"

namespace orvex::launcher_install {

inline constexpr std::string_view kInstallRecordName = ".orvex-install.json";

// Roaming folder / application identifier / `.orvex-install.json`; none without a roaming folder.
std::optional<std::filesystem::path> install_metadata_path(const platform::EnvLookup& env = platform::process_env());

// The record for an install in `install_dir`, dated now.
records::InstallMetadata make_install_metadata(const std::filesystem::path& install_dir, std::string_view version,
                                               const InstallEnvironment& environment);

// Rewrites the install record (a fresh `install_date` at every call). Without a roaming folder
// nothing is written and that is a success; the error is the file system's text.
std::expected<void, std::string> write_install_metadata(const std::filesystem::path& install_dir,
                                                        std::string_view version,
                                                        const InstallEnvironment& environment = {});

}  // namespace orvex::launcher_install
