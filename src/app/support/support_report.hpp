// `generate_support_report`: the launcher log, game logs, crash reports, a system summary, the
// modpack summary and the settings file, every byte redacted, packed into
// "orvex-support-{UTC time}.zip" in the data folder. The archive stays until an upload removes it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/support/support_records.hpp"
#include "base/platform/clock.hpp"
#include "base/platform/dirs.hpp"
#include "base/platform/env.hpp"
#include "base/platform/system_info.hpp"
#include "base/records/rfc3339.hpp"

namespace orvex::support {

// "minecraft-…" or "latest…", ending ".log".
bool is_game_log_name(std::string_view name);
// Ending ".txt" or ".log" (case-sensitive).
bool is_crash_report_name(std::string_view name);

// The data folder, then its logs, game and modpacks folders.
std::vector<std::filesystem::path> redaction_roots(const std::filesystem::path& app_data_dir);

// "%Y%m%d-%H%M%S" of the instant in UTC.
std::string report_stamp(std::chrono::system_clock::time_point t);

// The nine lines of system-info.txt (LF after each), before redaction.
std::string system_info_text(const platform::SystemInfoService& service, const records::UtcTime& now);

struct ReportInputs {
  const platform::Clock& clock = platform::system_clock();
  // Where /proc and /etc are read from.
  std::filesystem::path system_root = "/";
  platform::EnvLookup env = platform::process_env();
};

std::expected<records::SupportReportResult, std::string> generate_support_report(const platform::DataDir& app_data_dir,
                                                                                 const ReportInputs& inputs = {});

}  // namespace orvex::support
