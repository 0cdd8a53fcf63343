// The support and system-information answers: the exact compact text the page receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/support/support_records.hpp"
#include "base/records/record_cases.hpp"

namespace {

using namespace orvex::records;
using orvex::test::appended_compact;

TEST(SupportResults, ExactCompactText) {
  orvex::test::expect_written({
      {"system info", appended_compact(SystemInfo{16384, 8000, 8, "cpu", "Linux", "6.1"}),
       R"(<{"totalMemoryMb":16384,"availableMemoryMb":8000,"cpuCount":8,"cpuName":"cpu","osName":"Linux",)"
       R"("osVersion":"6.1"})"},
      {"detailed system info", appended_compact(DetailedSystemInfo{16384, 8000, 8384, 8, "cpu", "Linux", "x86_64"}),
       R"(<{"totalRamMb":16384,"availableRamMb":8000,"usedRamMb":8384,"cpuCores":8,"cpuName":"cpu",)"
       R"("osName":"Linux","osArch":"x86_64"})"},
      {"support report", appended_compact(SupportReportResult{"/r.zip", 4, 123456, true, false, true, false}),
       R"(<{"zipPath":"/r.zip","fileCount":4,"totalSizeBytes":123456,"includesLauncherLogs":true,)"
       R"("includesMinecraftLogs":false,"includesCrashReports":true,"includesSystemInfo":false})"},
      {"support upload", appended_compact(SupportUploadResult{"AB12", "Envoyé"}),
       R"(<{"code":"AB12","message":"Envoyé"})"},
  });
}

}  // namespace
