// detect_platform: the compile-time platform identity and the running system's long name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/utility/utility_records.hpp"

namespace orvex::utility {

// PRETTY_NAME of an os-release text (quotes and shell escapes removed); nothing when absent.
std::optional<std::string> os_release_pretty_name(std::string_view os_release);

records::PlatformInfo detect_platform(const std::filesystem::path& os_release = "/etc/os-release");

}  // namespace orvex::utility
