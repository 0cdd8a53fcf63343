// `upload_support_report`: one support archive made by this launcher, sent to the backend for a
// support code, then deleted. Only a regular file directly in the data folder named like a report
// ("orvex-support-YYYYMMDD-HHMMSS.zip") is read, sent or deleted: the confinement alone would admit
// the device key or the page's store.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/support/support_records.hpp"
#include "app/support/support_settings.hpp"
#include "sync/paths/path_guards.hpp"

namespace orvex::support {

// An archive of exactly this size is sent; one byte more is refused before any connection.
inline constexpr std::uint64_t kUploadCap = 52'428'800;

// Whether a file name is that of an archive the report writes.
bool is_report_archive_name(std::string_view name);

// The compact metadata part: launcherVersion, mcUsername ("" when absent), platform.
std::string upload_metadata(std::optional<std::string_view> mc_username);

std::expected<records::SupportUploadResult, std::string> upload_support_report(
    const paths::AllowedRoots& roots, std::string_view zip_path, std::optional<std::string> mc_username,
    const UploadSettings& settings);

}  // namespace orvex::support
