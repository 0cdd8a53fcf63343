/*
 * Builds a report in a dated staging folder inside the data folder, then zips that folder and
 * deletes it. Sources pass through the redacting copy or write with the same roots and environment
 * lookup. Failures fall into two classes: a single log, crash report or settings file that cannot
 * be copied is passed over, while a folder that cannot be listed, an unwritable system summary or
 * a zip error ends the run with a French message. The result's flags record what was really
 * copied, not what was found.
 */
#include "app/support/support_report.hpp"

#include <fcntl.h>
#include <fmt/format.h>

#include <cerrno>
#include <system_error>

#include "app/support/modpack_state.hpp"
#include "app/support/redacted_files.hpp"
#include "app/support/zip_staging.hpp"
#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/platform_identity.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/records/rfc3339.hpp"
#include "base/text/path_text.hpp"
#include "orvex/build_settings.hpp"
#include "sync/paths/path_text.hpp"

namespace orvex::support {

namespace fs = std::filesystem;

namespace {

// Invalid bytes are replaced, so this text serves for matching, naming the copy and logging; the
// source itself must be opened through the entry's own path.
std::string name_of(const fs::directory_entry& entry) {
  return text::lossy_utf8(entry.path().filename().native());
}

// Copies each entry of `dir` whose name passes `wanted` to the staging folder under `staged(name)`.
// Answers whether one copy succeeded, or the abort text.
template <class Wanted, class Staged, class Warn>
std::expected<bool, std::string> copy_entries(const fs::path& dir, std::string_view list_error, Wanted wanted,
                                              Staged staged, Warn warn, const fs::path& staging,
                                              const std::vector<fs::path>& roots, const platform::EnvLookup& env) {
  // The error_code forms turn a folder that cannot be read into a returned message instead of an
  // exception.
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::unexpected(std::string(list_error) + platform::os_error_text(ec));
  bool copied = false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = name_of(*it);
    if (!wanted(name)) continue;
    // One bad entry costs only a warning, and the loop goes on to the next.
    if (auto copy = copy_file_redacted(it->path(), staging / staged(name), roots, env)) {
      copied = true;
    } else {
      warn(name, copy.error());
    }
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops as if finished;
  // only `ec` tells the two apart.
  if (ec) return std::unexpected("Entree: " + platform::os_error_text(ec));
  return copied;
}

}  // namespace

// "latest.log" and "minecraft-1.log" pass, "latest.log.gz" does not. "launcher.log" fails too,
// which keeps the folder scan from copying it a second time.
bool is_game_log_name(std::string_view name) {
  return (name.starts_with("minecraft-") || name.starts_with("latest")) && name.ends_with(".log");
}

bool is_crash_report_name(std::string_view name) { return name.ends_with(".txt") || name.ends_with(".log"); }

std::vector<fs::path> redaction_roots(const fs::path& app_data_dir) {
  return {app_data_dir, app_data_dir / "logs", app_data_dir / "game", app_data_dir / "modpacks"};
}

// Whole seconds in 15 characters: eight digits, "-", six digits. is_report_archive_name checks
// this very shape before an upload, so the two must change together.
std::string report_stamp(std::chrono::system_clock::time_point t) {
  return records::compact_utc_stamp(records::UtcTime::from(t));
}

std::string system_info_text(const platform::SystemInfoService& service, const records::UtcTime& now) {
  const auto& processors = service.processors();
  std::string text = "=== System Information ===\n";
  text += fmt::format("OS: {} {}\n", platform::platform_identity.os, platform::platform_identity.os);
  text += fmt::format("Architecture: {}\n", platform::platform_identity.arch);
  // With no processor listed the name is left blank, but the line and its core count still appear.
  text += fmt::format("CPU: {} ({} cores)\n", processors.empty() ? std::string() : processors.front().brand,
                      service.physical_core_count());
  // Shifting by 20 divides bytes by 1048576 and drops the remainder: 17179869184 gives 16384.
  text += fmt::format("Total RAM: {} MB\n", service.total_memory() >> 20);
  text += fmt::format("Available RAM: {} MB\n", service.available_memory() >> 20);
  // The machine's name is never read.
  text += "Hostname: <REDACTED>\n";
  text += fmt::format("Launcher Version: {}\n", build::version);
  text += "Timestamp: " + records::format_rfc3339(now, records::Rfc3339Form::offset) + "\n";
  return text;
}

std::expected<records::SupportReportResult, std::string> generate_support_report(const platform::DataDir& app_data_dir,
                                                                                 const ReportInputs& inputs) {
  if (!app_data_dir) return std::unexpected("Dossier app_data inaccessible: " + app_data_dir.error());
  const fs::path& data = *app_data_dir;
  const std::vector<fs::path> roots = redaction_roots(data);
  const platform::EnvLookup& env = inputs.env;

  // Kept inside the data folder under its own name, so the scans of "logs" and "crash-reports"
  // below never meet their own copies.
  const fs::path staging = data / ("support-staging-" + report_stamp(inputs.clock.now()));
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec) return std::unexpected("Creation dossier de staging: " + platform::os_error_text(ec));

  records::SupportReportResult result;
  const fs::path logs = data / "logs";
  // A missing launcher log is normal and passes in silence; only one that exists but cannot be
  // copied is logged.
  if (paths::entry_exists(logs / "launcher.log")) {
    if (auto copy = copy_file_redacted(logs / "launcher.log", staging / "launcher.log", roots, env)) {
      result.includesLauncherLogs = true;
    } else {
      log::warn(log::kSupportTarget, "Rapport support: launcher.log ignoré ({})", copy.error());
    }
  }

  // The existence test matters: without it, a fresh install with no logs folder would fail in the
  // listing and abort the report.
  if (paths::entry_exists(logs)) {
    result.includesMinecraftLogs = ORVEX_TRY(copy_entries(
        logs, "Lecture dossier logs: ", is_game_log_name, [](const std::string& name) { return name; },
        [](const std::string& name, const std::string& error) {
          log::warn(log::kSupportTarget, "Rapport support: log {} ignoré ({})", name, error);
        },
        staging, roots, env));
  }

  const fs::path crash_reports = data / "game" / "crash-reports";
  if (paths::entry_exists(crash_reports)) {
    // Logs and crash reports land in the same flat folder; the "crash_" prefix keeps a crash file
    // "latest.log" from overwriting the game log of that name.
    result.includesCrashReports = ORVEX_TRY(copy_entries(
        crash_reports, "Lecture dossier crash: ", is_crash_report_name,
        [](const std::string& name) { return "crash_" + name; },
        [](const std::string& name, const std::string& error) {
          log::warn(log::kSupportTarget, "Rapport support: crash report {} ignoré ({})", name, error);
        },
        staging, roots, env));
  }

  const platform::SystemInfoService system = platform::SystemInfoService::full(inputs.system_root);
  const std::string info = system_info_text(system, records::UtcTime::from(inputs.clock.now()));
  // The summary is redacted like the copied files, although it is generated here, and it is the
  // one file whose failure stops the report.
  if (auto written = write_redacted_text(staging / "system-info.txt", info, roots, env); !written) {
    return std::unexpected("Ecriture infos systeme: " + written.error());
  }
  result.includesSystemInfo = true;

  (void)collect_modpack_state(data, staging, roots, inputs.clock, env);

  // Best effort: the copy's result is dropped and no flag in the answer tells whether the settings
  // got in.
  if (paths::entry_exists(data / "settings.json")) {
    (void)copy_file_redacted(data / "settings.json", staging / "launcher-settings.json", roots, env);
  }

  // Made here, owner-only, so that libzip's replacement keeps its mode and a failure to create it
  // reads as such.
  const fs::path archive = data / ("orvex-support-" + report_stamp(inputs.clock.now()) + ".zip");
  {
    // The inner scope closes this descriptor before the zip writer opens the same path.
    const platform::UniqueFd created(::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!created) return std::unexpected("Creation zip: " + platform::os_error_text(errno));
  }
  auto writer = ZipWriter::open(archive);
  if (!writer) return std::unexpected("Creation zip: " + writer.error());
  const auto count = ORVEX_TRY(zip_staging_directory(*writer, staging, "support", inputs.clock));
  // Staging has to outlive this call, because libzip may read added files only when the archive is
  // closed.
  ORVEX_TRY(map_zip_finish_error(writer->finish()));
  result.fileCount = count;

  // A failed removal does not fail the report: file_size sets `ec` afresh, so the test below
  // concerns the archive alone.
  fs::remove_all(staging, ec);
  const std::uintmax_t size = fs::file_size(archive, ec);
  // On error file_size returns the largest uintmax_t, which must not reach the answer.
  result.totalSizeBytes = ec ? 0 : size;
  result.zipPath = text::lossy_utf8(archive.native());
  return result;
}

}  // namespace orvex::support
