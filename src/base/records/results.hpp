// What the host answers the page's commands with. Only written (compact), never read back; members
// are in the order the page's types expect them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/records/record.hpp"

namespace orvex::records {

// Neither member can be absent, so the record has no form of its own for a launch that failed:
// both must be filled before it is serialized.
struct LaunchResult {
  std::uint32_t pid = 0;
  std::string logPath;
};
// Pairs each key with a member. This list, not the struct, decides what is written: a member added
// above without a `field` here gets no key, and changing a key string changes what the page has to
// look up.
ORVEX_RECORD(LaunchResult, "LaunchResult",
             field("pid", &LaunchResult::pid, required),
             field("logPath", &LaunchResult::logPath, required))

struct DetectedJavaRuntime {
  std::string path;
  std::string version;  // as the runtime reports it
  // An optional rather than 0, so that an unrecognised version cannot be mistaken for a real
  // number. `version` still carries the text in that case.
  std::optional<std::uint32_t> major;  // none when the version was not recognised
  std::string source;
  // Both flags start false, so a runtime counts as existing or recommended only once the code that
  // fills the record says so.
  bool exists = false;
  bool recommended = false;
};
ORVEX_RECORD(DetectedJavaRuntime, "DetectedJavaRuntime",
             field("path", &DetectedJavaRuntime::path, required),
             field("version", &DetectedJavaRuntime::version, required),
             field("major", &DetectedJavaRuntime::major, optional),
             field("source", &DetectedJavaRuntime::source, required),
             field("exists", &DetectedJavaRuntime::exists, required),
             field("recommended", &DetectedJavaRuntime::recommended, required))

struct JavaDetectionResult {
  // An empty list is how "no runtime found" is expressed; no separate flag exists for it. Each
  // element follows the DetectedJavaRuntime field list above, so a change there also changes this
  // answer.
  std::vector<DetectedJavaRuntime> runtimes;
  // Empty when there is no configured path to report, which keeps that case apart from a path that
  // is an empty string.
  std::optional<std::string> configuredPath;
  bool autoInstallSupported = false;
  std::optional<std::string> message;
};
ORVEX_RECORD(JavaDetectionResult, "JavaDetectionResult",
             field("runtimes", &JavaDetectionResult::runtimes, required),
             field("configuredPath", &JavaDetectionResult::configuredPath, optional),
             field("autoInstallSupported", &JavaDetectionResult::autoInstallSupported, required),
             field("message", &JavaDetectionResult::message, optional))

struct JavaInstallResult {
  // Four strings in a row: with positional initialisation, two swapped values still compile and
  // end up under the wrong keys. Assigning by member name avoids that.
  std::string javaExecutable;
  // Text only. Unlike DetectedJavaRuntime, this record has no separate `major`, so a reader that
  // needs the number must take it from here.
  std::string version;
  std::string provider;
  std::string installDir;
};
ORVEX_RECORD(JavaInstallResult, "JavaInstallResult",
             field("javaExecutable", &JavaInstallResult::javaExecutable, required),
             field("version", &JavaInstallResult::version, required),
             field("provider", &JavaInstallResult::provider, required),
             field("installDir", &JavaInstallResult::installDir, required))

// Memory in MiB (bytes / 1048576, rounded down).
struct SystemInfo {
  // The rounding loses up to one MiB: 8589934592 bytes give 8192, while one byte less gives 8191.
  // Anything under 1048576 bytes gives 0, the same as a value that was never filled in.
  std::uint64_t totalMemoryMb = 0;
  std::uint64_t availableMemoryMb = 0;
  // 64 bits wide here, while `cpuCores` in DetailedSystemInfo has 32, so copying from this record
  // to that one narrows the value.
  std::uint64_t cpuCount = 0;
  std::string cpuName;
  std::string osName;
  std::string osVersion;
};
// The keys differ from those of DetailedSystemInfo even where the quantity is alike
// (`totalMemoryMb` here, `totalRamMb` there), so the two answers are not interchangeable for the
// page.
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
  // Stored, not computed here, so whoever fills the struct must keep it in step with the other
  // two. With 16384 total and 6000 available it is 10384. Since the type is unsigned, a plain
  // subtraction with available above total would wrap to a huge number, hence the floor at 0.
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

// Absolute directory paths.
struct AppPaths {
  // Members start as empty strings, which are not absolute paths, and the type does not check
  // them. All six have to be set before the record is serialized.
  std::string appDataDir;
  std::string cacheDir;
  std::string modpacksDir;
  std::string profilesDir;
  std::string logsDir;
  std::string javaDir;
};
// All six are `required`: there is no way to report a directory as absent.
ORVEX_RECORD(AppPaths, "AppPaths",
             field("appDataDir", &AppPaths::appDataDir, required),
             field("cacheDir", &AppPaths::cacheDir, required),
             field("modpacksDir", &AppPaths::modpacksDir, required),
             field("profilesDir", &AppPaths::profilesDir, required),
             field("logsDir", &AppPaths::logsDir, required),
             field("javaDir", &AppPaths::javaDir, required))

struct PlatformInfo {
  std::string os;
  std::string arch;
  std::string platform;
  std::string version;
  std::string name;
  // False until set, so a record that was only partly filled reports the platform as unsupported
  // rather than supported.
  bool supported = false;
};
ORVEX_RECORD(PlatformInfo, "PlatformInfo",
             field("os", &PlatformInfo::os, required),
             field("arch", &PlatformInfo::arch, required),
             field("platform", &PlatformInfo::platform, required),
             field("version", &PlatformInfo::version, required),
             field("name", &PlatformInfo::name, required),
             field("supported", &PlatformInfo::supported, required))

struct VerificationResult {
  // Starts false, so an unfilled result reads as a failed check. Nothing here derives it from the
  // three lists below; the code that fills the record must make them agree.
  bool valid = false;
  std::vector<std::string> missing;
  std::vector<std::string> corrupted;
  std::vector<std::string> stale;
  // Held as finished text, not as UtcTime, because the codec for UtcTime writes the Z form. A
  // UtcTime member here would end in Z where this field has to end in +00:00.
  std::string checkedAt;  // RFC 3339, offset form
};
ORVEX_RECORD(VerificationResult, "VerificationResult",
             field("valid", &VerificationResult::valid, required),
             field("missing", &VerificationResult::missing, required),
             field("corrupted", &VerificationResult::corrupted, required),
             field("stale", &VerificationResult::stale, required),
             field("checkedAt", &VerificationResult::checkedAt, required))

struct SyncResult {
  std::string installedPath;
  // The three counters are independent and start at 0, so a run that changed nothing is reported
  // with zeros, not with missing values.
  std::uint32_t downloadedFiles = 0;
  std::uint32_t skippedFiles = 0;
  std::uint32_t removedFiles = 0;
  std::string manifestPath;  // the .orvex-manifest.json the run wrote
};
ORVEX_RECORD(SyncResult, "SyncResult",
             field("installedPath", &SyncResult::installedPath, required),
             field("downloadedFiles", &SyncResult::downloadedFiles, required),
             field("skippedFiles", &SyncResult::skippedFiles, required),
             field("removedFiles", &SyncResult::removedFiles, required),
             field("manifestPath", &SyncResult::manifestPath, required))

struct InstallLocationInfo {
  std::string installType;
  std::string installDir;
  std::string binaryPath;
  bool isStandardLocation = false;
  std::string version;
  // Plain text with no format fixed by the type, unlike `checkedAt` in VerificationResult, so a
  // reader cannot assume a particular date layout from this declaration.
  std::string installDate;
};
ORVEX_RECORD(InstallLocationInfo, "InstallLocationInfo",
             field("installType", &InstallLocationInfo::installType, required),
             field("installDir", &InstallLocationInfo::installDir, required),
             field("binaryPath", &InstallLocationInfo::binaryPath, required),
             field("isStandardLocation", &InstallLocationInfo::isStandardLocation, required),
             field("version", &InstallLocationInfo::version, required),
             field("installDate", &InstallLocationInfo::installDate, required))

// The page tells "no update" by the missing keys: version, notes and url are never written as null.
struct UpdateCheckResult {
  // Must agree with the optionals below: when it is false, they have to stay empty, or the page
  // sees keys that signal an update.
  bool available = false;
  std::optional<std::string> version;
  std::optional<std::string> notes;
  std::optional<std::string> url;
  // Not optional, so with no update it is still written, as 0, and `critical` as false. Neither
  // key can serve as the sign that an update exists.
  std::uint64_t size = 0;
  bool critical = false;
};
// `optional_left_out` on three fields is what drops their keys when empty. Changing one to plain
// `optional`, as other records here use, would break the page's test for a missing key.
ORVEX_RECORD(UpdateCheckResult, "UpdateCheckResult",
             field("available", &UpdateCheckResult::available, required),
             field("version", &UpdateCheckResult::version, optional_left_out),
             field("notes", &UpdateCheckResult::notes, optional_left_out),
             field("url", &UpdateCheckResult::url, optional_left_out),
             field("size", &UpdateCheckResult::size, required),
             field("critical", &UpdateCheckResult::critical, required))

struct UpdateInstallResult {
  bool success = false;
  std::string message;
  // Described with `optional`, not `optional_left_out` as in UpdateCheckResult, so the rule about
  // missing keys there does not carry over to this answer.
  std::optional<std::string> version;
};
ORVEX_RECORD(UpdateInstallResult, "UpdateInstallResult",
             field("success", &UpdateInstallResult::success, required),
             field("message", &UpdateInstallResult::message, required),
             field("version", &UpdateInstallResult::version, optional))

struct SupportReportResult {
  std::string zipPath;
  std::uint32_t fileCount = 0;
  // 64 bits, because a byte total can pass 4294967295 (just under 4 GiB), the largest value that
  // `fileCount`'s type can hold.
  std::uint64_t totalSizeBytes = 0;
  // The four flags start false, so each kind of content must be marked explicitly when it goes
  // into the archive; a flag left alone says it is not there.
  bool includesLauncherLogs = false;
  bool includesMinecraftLogs = false;
  bool includesCrashReports = false;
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
  // A string, so leading zeros or letters in a code survive unchanged.
  std::string code;
  std::string message;
};
ORVEX_RECORD(SupportUploadResult, "SupportUploadResult",
             field("code", &SupportUploadResult::code, required),
             field("message", &SupportUploadResult::message, required))

// Each appends the compact form to `out`.
void serialize_launch_result(const LaunchResult& result, std::string& out);
// Text already in `out` stays in front of the new record. Reusing a string without clearing it, or
// calling twice without adding a separator, leaves two records run together.
void serialize_detected_java_runtime(const DetectedJavaRuntime& runtime, std::string& out);
void serialize_java_detection_result(const JavaDetectionResult& result, std::string& out);
void serialize_java_install_result(const JavaInstallResult& result, std::string& out);
void serialize_system_info(const SystemInfo& info, std::string& out);
void serialize_detailed_system_info(const DetailedSystemInfo& info, std::string& out);
void serialize_app_paths(const AppPaths& paths, std::string& out);
void serialize_platform_info(const PlatformInfo& info, std::string& out);
void serialize_verification_result(const VerificationResult& result, std::string& out);
void serialize_sync_result(const SyncResult& result, std::string& out);
void serialize_install_location_info(const InstallLocationInfo& info, std::string& out);
void serialize_update_check_result(const UpdateCheckResult& result, std::string& out);
void serialize_update_install_result(const UpdateInstallResult& result, std::string& out);
void serialize_support_report_result(const SupportReportResult& result, std::string& out);
void serialize_support_upload_result(const SupportUploadResult& result, std::string& out);

}  // namespace orvex::records
