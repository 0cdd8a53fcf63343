// The answers of the support and system-information commands. Written compact, never read back.
#pragma once

#include <cstdint>
#include <string>

#include "base/records/record.hpp"

namespace orvex::records {

// Memory in MiB (bytes / 1048576, rounded down).
struct SystemInfo {
  // A machine with 17179869184 bytes gives 16384; anything under one MiB gives 0.
  std::uint64_t totalMemoryMb = 0;
  std::uint64_t availableMemoryMb = 0;
  std::uint64_t cpuCount = 0;
  std::string cpuName;
  std::string osName;
  std::string osVersion;
};
// Each entry ties a key to its member, so a renamed or added member needs its entry changed here
// too.
ORVEX_RECORD(SystemInfo, "SystemInfo",
             field("totalMemoryMb", &SystemInfo::totalMemoryMb, required),
             field("availableMemoryMb", &SystemInfo::availableMemoryMb, required),
             field("cpuCount", &SystemInfo::cpuCount, required),
             field("cpuName", &SystemInfo::cpuName, required),
             field("osName", &SystemInfo::osName, required),
             field("osVersion", &SystemInfo::osVersion, required))

// Memory in MiB; usedRamMb is total minus available, never below 0 (the handler's subtraction).
struct DetailedSystemInfo {
  std::uint64_t totalRamMb = 0;
  std::uint64_t availableRamMb = 0;
  // Stored rather than computed on reading, so whoever fills the record must keep it in step with
  // the two fields above: 16000 total and 6000 available give 10000.
  std::uint64_t usedRamMb = 0;
  std::uint32_t cpuCores = 0;
  std::string cpuName;
  std::string osName;
  std::string osArch;
};
ORVEX_RECORD(DetailedSystemInfo, "DetailedSystemInfo",
             field("totalRamMb", &DetailedSystemInfo::totalRamMb, required),
             field("availableRamMb", &DetailedSystemInfo::availableRamMb, required),
             field("usedRamMb", &DetailedSystemInfo::usedRamMb, required),
             field("cpuCores", &DetailedSystemInfo::cpuCores, required),
             field("cpuName", &DetailedSystemInfo::cpuName, required),
             field("osName", &DetailedSystemInfo::osName, required),
             field("osArch", &DetailedSystemInfo::osArch, required))

struct SupportReportResult {
  // Lossy UTF-8 text of the archive's path, so a path with invalid bytes does not survive the
  // round trip.
  std::string zipPath;
  // The count returned by the zipping step, not the number of sources tried.
  std::uint32_t fileCount = 0;
  // Size of the finished archive on disk, not the sum of its contents; 0 when it cannot be read.
  std::uint64_t totalSizeBytes = 0;
  bool includesLauncherLogs = false;
  // True once at least one game log was copied, even if others were skipped; the crash report flag
  // works the same way.
  bool includesMinecraftLogs = false;
  bool includesCrashReports = false;
  // True in every report that generate_support_report returns, since failing to write the summary
  // aborts it.
  bool includesSystemInfo = false;
};
ORVEX_RECORD(SupportReportResult, "SupportReportResult",
             field("zipPath", &SupportReportResult::zipPath, required),
             field("fileCount", &SupportReportResult::fileCount, required),
             field("totalSizeBytes", &SupportReportResult::totalSizeBytes, required),
             field("includesLauncherLogs", &SupportReportResult::includesLauncherLogs, required),
             field("includesMinecraftLogs", &SupportReportResult::includesMinecraftLogs, required),
             field("includesCrashReports", &SupportReportResult::includesCrashReports, required),
             field("includesSystemInfo", &SupportReportResult::includesSystemInfo, required))

struct SupportUploadResult {
  // Must be a string in the server's reply; otherwise the upload ends in an error and no record is
  // made.
  std::string code;
  std::string message;
};
ORVEX_RECORD(SupportUploadResult, "SupportUploadResult",
             field("code", &SupportUploadResult::code, required),
             field("message", &SupportUploadResult::message, required))

}  // namespace orvex::records
