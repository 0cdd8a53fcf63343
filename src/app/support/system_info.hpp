// The page's two views of the machine: `system_info` for the memory advice, and
// `get_detailed_system_info` for the home page's system panel. Neither can fail: missing figures
// become "Unknown CPU", "unknown", 0 or a count of 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/support/support_records.hpp"
#include "base/platform/system_info.hpp"

namespace orvex::support {

// Whole mebibytes, rounded down.
constexpr std::uint64_t mebibytes(std::uint64_t bytes) { return bytes >> 20; }

// The first processor's brand, trimmed of white space; "Unknown CPU" when there is none or it is blank.
std::string cpu_name(const platform::SystemInfoService& service);

// The OS version shown to the page: PRETTY_NAME of os-release, "unknown" when it cannot be had.
std::string os_version(const platform::SystemInfoService& service);

// The Windows product name rule: "Windows 10 " reads "Windows 11 " from build 22000 on (the
// registry's name never changed). Kept as a rule over text; Linux has no product name.
std::string windows_product_name(std::string_view product_name, std::optional<std::string_view> build_number);

// From a snapshot refreshed for memory and processors.
records::SystemInfo system_info(const platform::SystemInfoService& service);
records::DetailedSystemInfo get_detailed_system_info(const platform::SystemInfoService& service);

// The commands' reads: a snapshot of memory and processors under `root`, taken now. The detailed
// one refreshes its full snapshot once more, as its figures are polled.
records::SystemInfo read_system_info(const std::filesystem::path& root = "/");
records::DetailedSystemInfo read_detailed_system_info(const std::filesystem::path& root = "/");

}  // namespace orvex::support
