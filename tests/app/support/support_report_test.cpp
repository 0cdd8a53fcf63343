// The support archive: what it takes and leaves, its entries as a ZIP reader sees them, the system
// summary, and every abort text that a folder in the wrong place gives.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/support/support_report.hpp"
#include "app/support/zip_staging.hpp"
#include "base/platform/platform_identity.hpp"
#include "orvex/build_settings.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "zip_reader.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace orvex;
using orvex::platform::FakeClock;
using orvex::test::read_whole_file;
using orvex::test::TempDir;
using testing::ElementsAre;
using testing::UnorderedElementsAreArray;

// 2025-03-01 23:30:07.25 UTC: in Kiritimati (UTC+14) already the next day.
const auto kNow = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + 23h + 30min + 7s + 250ms;

// A machine of known figures for system-info.txt.
fs::path fixture_system(const TempDir& dir) {
  dir.write_file("system/proc/meminfo", "MemTotal: 16318412 kB\nMemAvailable: 8388607 kB\n");
  dir.write_file("system/proc/cpuinfo",
                 "processor\t: 0\nmodel name\t: Fixture CPU 9000 \nphysical id\t: 0\ncore id\t: 0\n\n"
                 "processor\t: 1\nmodel name\t: Fixture CPU 9000 \nphysical id\t: 0\ncore id\t: 0\n\n");
  return dir / "system";
}

support::ReportInputs inputs_for(const platform::Clock& clock, const fs::path& system_root,
                                 platform::EnvLookup env = platform::fixed_env({})) {
  return support::ReportInputs{clock, system_root, std::move(env)};
}

// The process time zone, set for one scope.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (old_) ::setenv("TZ", old_->c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

const orvex::test::ZipEntry* find_entry(const std::vector<orvex::test::ZipEntry>& entries, std::string_view name) {
  for (const auto& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

TEST(SupportReport, EmptyDataFolderGivesTheTwoSummaries) {
  TempDir dir;
  const fs::path data = dir.make_dir("data");
  const FakeClock clock(kNow);
  TimeZone zone("Pacific/Kiritimati");
  const auto result = support::generate_support_report(data, inputs_for(clock, fixture_system(dir)));
  ASSERT_TRUE(result) << result.error();

  const fs::path archive = data / "orvex-support-20250301-233007.zip";
  EXPECT_EQ(result->zipPath, archive.string());
  EXPECT_EQ(result->fileCount, 2u);
  EXPECT_EQ(result->totalSizeBytes, fs::file_size(archive));
  EXPECT_FALSE(result->includesLauncherLogs);
  EXPECT_FALSE(result->includesMinecraftLogs);
  EXPECT_FALSE(result->includesCrashReports);
  EXPECT_TRUE(result->includesSystemInfo);
  // Only the archive is left, owner-only.
  EXPECT_THAT(std::vector<fs::path>(fs::directory_iterator(data), fs::directory_iterator()), ElementsAre(archive));
  struct stat st {};
  ASSERT_EQ(::stat(archive.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const auto entries = orvex::test::read_zip(archive);
  EXPECT_THAT(orvex::test::entry_names(entries),
              UnorderedElementsAreArray({"support/system-info.txt", "support/modpack-state.json"}));
  // The clock's UTC fields, whatever the process time zone: 23:30:06 (two-second steps), 2025-03-01.
  const std::uint16_t time = (23 << 11) | (30 << 5) | 3;
  const std::uint16_t date = ((2025 - 1980) << 9) | (3 << 5) | 1;
  for (const auto& e : entries) {
    EXPECT_EQ(e.method, 8) << e.name;  // deflate
    EXPECT_EQ(e.flags & 0x6, 0) << e.name;  // normal level, not maximum
    EXPECT_EQ(e.made_by >> 8, 3) << e.name;  // Unix attributes
    EXPECT_EQ(e.external_attributes, 0100644u << 16) << e.name;
    EXPECT_EQ(e.dos_time, time) << e.name;
    EXPECT_EQ(e.dos_date, date) << e.name;
  }
  EXPECT_EQ(find_entry(entries, "support/system-info.txt")->content,
            fmt::format("=== System Information ===\nOS: {0} {0}\nArchitecture: {1}\nCPU: Fixture CPU 9000  (1 cores)\n"
                        "Total RAM: 15935 MB\nAvailable RAM: 8191 MB\nHostname: <REDACTED>\nLauncher Version: {2}\n"
                        "Timestamp: 2025-03-01T23:30:07.250+00:00",
                        platform::platform_identity.os, platform::platform_identity.arch, build::version));
  EXPECT_THAT(find_entry(entries, "support/modpack-state.json")->content,
              testing::HasSubstr("\"modpacksDirExists\": false,\n  \"packs\": [],"));

  // A standard reader accepts it.
  EXPECT_EQ(std::system(("unzip -tqq '" + archive.string() + "'").c_str()), 0);
}

TEST(SupportReport, SystemInfoTextFromAFixtureService) {
  TempDir dir;
  const platform::SystemInfoService service = platform::SystemInfoService::full(fixture_system(dir));
  EXPECT_EQ(support::system_info_text(service, records::UtcTime::from(kNow)),
            fmt::format("=== System Information ===\nOS: {0} {0}\nArchitecture: {1}\nCPU: Fixture CPU 9000  (1 cores)\n"
                        "Total RAM: 15935 MB\nAvailable RAM: 8191 MB\nHostname: <REDACTED>\nLauncher Version: {2}\n"
                        "Timestamp: 2025-03-01T23:30:07.250+00:00\n",
                        platform::platform_identity.os, platform::platform_identity.arch, build::version));
  const platform::SystemInfoService empty(dir / "nothing");
  EXPECT_THAT(support::system_info_text(empty, records::UtcTime::from(kNow)),
              testing::HasSubstr("\nCPU:  (0 cores)\nTotal RAM: 0 MB\nAvailable RAM: 0 MB\n"));
}

TEST(SupportReport, NameFilters) {
  struct Case {
    const char* name;
    bool game_log;
    bool crash_report;
  };
  const std::vector<Case> cases = {
      {"minecraft-20250301-120000.log", true, true},
      {"latest.log", true, true},
      {"latest-2.log", true, true},
      {"minecraft-x.txt", false, true},
      {"launcher.log", false, true},
      {"launcher.log.1", false, false},
      {"hs_err_pid42.log", false, true},
      {"Minecraft-x.log", false, true},
      {"crash-2025.txt", false, true},
      {"CRASH.TXT", false, false},
      {"crash.log.gz", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(support::is_game_log_name(c.name), c.game_log) << c.name;
    EXPECT_EQ(support::is_crash_report_name(c.name), c.crash_report) << c.name;
  }
}

TEST(SupportReport, TakesWhatItShouldAndWarnsAboutWhatVanished) {
  TempDir dir;
  const fs::path data = dir.make_dir("data");
  dir.write_file("data/logs/launcher.log", "Launcher v2.0.10 started\r\nlast line");
  dir.write_file("data/logs/launcher.log.1", "old");
  dir.write_file("data/logs/minecraft-20250301-120000.log", "game\n");
  dir.write_file("data/logs/latest.log", "latest\n");
  dir.write_file("data/logs/minecraft-x.txt", "no");
  dir.write_file("data/logs/hs_err_pid42.log", "no");
  // Listed, then gone when its copy opens it.
  fs::create_symlink(dir / "data/logs/gone", dir / "data/logs/minecraft-gone.log");
  dir.write_file("data/game/crash-reports/crash-1.txt", "crash\n");
  dir.write_file("data/game/crash-reports/CRASH.TXT", "no");
  dir.write_file("data/settings.json", R"({"password":"hunter2"})");
  dir.write_file("data/.device.key", "key");
  dir.write_file("data/orvex-ulmar-launcher.json", "{}");
  const FakeClock clock(kNow);
  test::LogCapture capture;

  const auto result = support::generate_support_report(data, inputs_for(clock, fixture_system(dir)));
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->includesLauncherLogs);
  EXPECT_TRUE(result->includesMinecraftLogs);
  EXPECT_TRUE(result->includesCrashReports);
  EXPECT_EQ(result->fileCount, 7u);
  const auto entries = orvex::test::read_zip(result->zipPath);
  EXPECT_THAT(orvex::test::entry_names(entries),
              UnorderedElementsAreArray({"support/launcher.log", "support/minecraft-20250301-120000.log",
                                         "support/latest.log", "support/crash_crash-1.txt", "support/system-info.txt",
                                         "support/modpack-state.json", "support/launcher-settings.json"}));
  EXPECT_EQ(find_entry(entries, "support/launcher.log")->content, "Launcher v2.0.10 started\r\nlast line");
  EXPECT_EQ(find_entry(entries, "support/launcher-settings.json")->content, R"({"password":"<REDACTED>"})");
  EXPECT_THAT(capture.lines(),
              testing::Contains(fmt::format("WARN orvex_ulmar_launcher_lib::support: Rapport support: log "
                                            "minecraft-gone.log ignoré (Lecture {}: No such file or directory (os error 2))",
                                            (data / "logs/minecraft-gone.log").string())));
}

TEST(SupportReport, AbortTexts) {
  const FakeClock clock(kNow);
  const std::string stamp = "20250301-233007";
  struct Case {
    const char* name;
    std::vector<std::string> files;  // made as files under the data folder
    std::vector<std::string> folders;
    std::string expected;  // "{}" stands for the data folder
  };
  const std::vector<Case> cases = {
      {"a file where logs is", {"logs"}, {}, "Lecture dossier logs: Not a directory (os error 20)"},
      {"a file where crash-reports is", {"game/crash-reports"}, {}, "Lecture dossier crash: Not a directory (os error 20)"},
      {"a file where the staging folder goes", {"support-staging-" + stamp}, {},
       "Creation dossier de staging: Not a directory (os error 20)"},
      {"a folder where system-info.txt goes", {}, {"support-staging-" + stamp + "/system-info.txt"},
       "Ecriture infos systeme: Ecriture {}/support-staging-" + stamp + "/system-info.txt: Is a directory (os error 21)"},
      {"a folder where the archive goes", {}, {"orvex-support-" + stamp + ".zip"},
       "Creation zip: Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path data = dir.make_dir("data");
    for (const auto& f : c.files) dir.write_file("data/" + f, "x");
    for (const auto& f : c.folders) dir.make_dir("data/" + f);
    const auto result = support::generate_support_report(data, inputs_for(clock, fixture_system(dir)));
    ASSERT_FALSE(result) << c.name;
    std::string expected = c.expected;
    if (const auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, data.string());
    EXPECT_EQ(result.error(), expected) << c.name;
  }
  const auto result = support::generate_support_report(std::unexpected("no home"), inputs_for(clock, "/"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Dossier app_data inaccessible: no home");
}

TEST(SupportReport, ReportsInTwoSecondsMakeTwoArchives) {
  TempDir dir;
  const fs::path data = dir.make_dir("data");
  FakeClock clock(kNow);
  const auto first = support::generate_support_report(data, inputs_for(clock, fixture_system(dir)));
  clock.advance(1s);
  const auto second = support::generate_support_report(data, inputs_for(clock, fixture_system(dir)));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->zipPath, second->zipPath);
  EXPECT_TRUE(fs::exists(first->zipPath));
  EXPECT_TRUE(fs::exists(second->zipPath));
}

TEST(SupportReport, DosTimeAndFinishErrors) {
  const auto dos = support::dos_time(kNow);
  EXPECT_EQ(dos.time, (23 << 11) | (30 << 5) | 3);
  EXPECT_EQ(dos.date, ((2025 - 1980) << 9) | (3 << 5) | 1);
  const auto before = support::dos_time(std::chrono::system_clock::time_point{});
  EXPECT_EQ(before.date, (1 << 5) | 1);
  EXPECT_EQ(support::map_zip_finish_error(std::unexpected("Write error")).error(), "Finalisation zip: Write error");
  EXPECT_TRUE(support::map_zip_finish_error({}));
}

}  // namespace

namespace {

// A UTC time that names an hour the local clock skips (Paris goes from 02:00 to 03:00 on that day):
// the entries still carry the UTC fields.
TEST(SupportReport, DosTimeInALocalClockGap) {
  TempDir dir;
  const fs::path data = dir.make_dir("data");
  const FakeClock clock(std::chrono::sys_days{std::chrono::year{2025} / 3 / 30} + 2h + 30min);
  TimeZone zone("Europe/Paris");
  const auto result = support::generate_support_report(data, inputs_for(clock, fixture_system(dir)));
  ASSERT_TRUE(result) << result.error();
  for (const auto& e : orvex::test::read_zip(result->zipPath)) {
    EXPECT_EQ(e.dos_time, (2 << 11) | (30 << 5)) << e.name;
    EXPECT_EQ(e.dos_date, ((2025 - 1980) << 9) | (3 << 5) | 30) << e.name;
  }
  EXPECT_EQ(std::system(("unzip -tqq '" + result->zipPath + "'").c_str()), 0);
}

}  // namespace
