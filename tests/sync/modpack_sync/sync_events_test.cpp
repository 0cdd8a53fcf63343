// The payloads of a sync's events: the exact compact text the page receives.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/records/record_cases.hpp"
#include "sync/modpack_sync/sync_events.hpp"

namespace {

using namespace orvex::records;
using orvex::test::appended_compact;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(SyncEvents, ExactCompactText) {
  orvex::test::expect_written({
      {"progress, whole and zero floats keep a fraction",
       appended_compact(DownloadProgress{"mods/a.jar", 100, 2048, 4096, 1536.5, 0, 12.25, 3, 9, "verifying"}),
       R"(<{"currentFile":"mods/a.jar","percentage":100.0,"downloaded":2048,"total":4096,"speed":1536.5,)"
       R"("elapsed":0.0,"remaining":12.25,"completedFiles":3,"totalFiles":9,"status":"verifying"})"},
      {"progress, non-finite floats become null",
       appended_compact(DownloadProgress{"", 50, 0, 0, nan, 1e16, inf, 0, 0, "applying"}),
       R"(<{"currentFile":"","percentage":50.0,"downloaded":0,"total":0,"speed":null,)"
       R"("elapsed":1e+16,"remaining":null,"completedFiles":0,"totalFiles":0,"status":"applying"})"},
      {"progress, small and u64 extremes",
       appended_compact(
           DownloadProgress{"x", 2.5e-7, 18446744073709551615ULL, 1, -inf, 0.5, 0.00001, 1, 1, "completed"}),
       R"(<{"currentFile":"x","percentage":2.5e-7,"downloaded":18446744073709551615,"total":1,"speed":null,)"
       R"("elapsed":0.5,"remaining":0.00001,"completedFiles":1,"totalFiles":1,"status":"completed"})"},
      {"launcher error, text escapes", appended_compact(LauncherErrorPayload{"a\t\"é\"\x01/"}),
       "<{\"message\":\"a\\t\\\"\xC3\xA9\\\"\\u0001/\"}"},
  });
}

}  // namespace
