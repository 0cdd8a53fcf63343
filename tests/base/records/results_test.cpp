// Command results and event payloads: the exact compact text the page receives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "sync/modpack_state/cached_manifest_result.hpp"
#include "base/records/events.hpp"
#include "sync/manifest/manifest.hpp"
#include "base/records/results.hpp"

namespace {

using namespace orvex::records;

// Runs record serializers on filled-in records and compares what they write, character for
// character, with literal JSON. A table row holds a label, a closure made by with() that
// serializes its stored record when called, and the expected text; one test walks the table. The
// expected texts start with "<" because the closure seeds the output with it before the serializer
// runs. The cached manifest is tested apart, since its expected text is put together at run time
// from other writers.
struct WrittenCase {
  const char* label;
  // Taking no arguments and returning a string hides the record's type, so rows for unrelated
  // records fit in one vector.
  std::function<std::string()> write;
  // Compared with a std::string, so the characters count and not the pointer.
  const char* expected;
};

// R is deduced from both the function pointer and the record, so the two must agree or the row
// does not compile. That ties a serializer to its own record type.
template <class R>
std::function<std::string()> with(void (*serialize)(const R&, std::string&), R record) {
  // Both captures are copies: the record built in the table's initializer is gone once the row
  // exists, while the closure runs later, inside the test. A reference capture would dangle.
  return [serialize, record] {
    std::string out = "<";  // writers append: what was there stays
    serialize(record, out);
    return out;
  };
}

// JSON has no spelling for NaN or the infinities, so the progress rows expect null wherever one of
// them is stored.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Used with both signs: remaining takes +inf in one row and speed takes -inf in another, and both
// must become null.
constexpr double inf = std::numeric_limits<double>::infinity();

// Records are filled by position, so swapping two fields of one type in a record would still
// compile and only show up here as a text mismatch. Absent optionals follow two rules: an update
// check drops the key, while an update install, a java detection and its runtimes keep it with
// null. Floats stay recognisable as floats: 100 gives 100.0, 1e16 gives 1e+16, 2.5e-7 keeps its
// exponent and 0.00001 is written out. Integers keep all their digits up to 18446744073709551615.
const std::vector<WrittenCase> written_cases = {
    {"launch result", with(serialize_launch_result, LaunchResult{4294967295U, "C:\\logs\\latest.log"}),
     R"(<{"pid":4294967295,"logPath":"C:\\logs\\latest.log"})"},
    {"progress, whole and zero floats keep a fraction",
     with(serialize_download_progress,
          DownloadProgress{"mods/a.jar", 100, 2048, 4096, 1536.5, 0, 12.25, 3, 9, "verifying"}),
     R"(<{"currentFile":"mods/a.jar","percentage":100.0,"downloaded":2048,"total":4096,"speed":1536.5,)"
     R"("elapsed":0.0,"remaining":12.25,"completedFiles":3,"totalFiles":9,"status":"verifying"})"},
    {"progress, non-finite floats become null",
     with(serialize_download_progress, DownloadProgress{"", 50, 0, 0, nan, 1e16, inf, 0, 0, "applying"}),
     R"(<{"currentFile":"","percentage":50.0,"downloaded":0,"total":0,"speed":null,)"
     R"("elapsed":1e+16,"remaining":null,"completedFiles":0,"totalFiles":0,"status":"applying"})"},
    {"progress, small and u64 extremes",
     with(serialize_download_progress,
          DownloadProgress{"x", 2.5e-7, 18446744073709551615ULL, 1, -inf, 0.5, 0.00001, 1, 1, "completed"}),
     R"(<{"currentFile":"x","percentage":2.5e-7,"downloaded":18446744073709551615,"total":1,"speed":null,)"
     R"("elapsed":0.5,"remaining":0.00001,"completedFiles":1,"totalFiles":1,"status":"completed"})"},
    {"launcher error, text escapes", with(serialize_launcher_error, LauncherErrorPayload{"a\t\"é\"\x01/"}),
     "<{\"message\":\"a\\t\\\"\xC3\xA9\\\"\\u0001/\"}"},
    {"update check, nothing known",
     with(serialize_update_check_result, UpdateCheckResult{false, std::nullopt, std::nullopt, std::nullopt, 0, false}),
     R"(<{"available":false,"size":0,"critical":false})"},
    {"update check, everything known",
     with(serialize_update_check_result, UpdateCheckResult{true, "2.1.0", "Fixes", "https://x.test/a.exe", 7, true}),
     R"(<{"available":true,"version":"2.1.0","notes":"Fixes","url":"https://x.test/a.exe","size":7,"critical":true})"},
    {"update check, notes only missing",
     with(serialize_update_check_result, UpdateCheckResult{true, "2.1.0", std::nullopt, "u", 1, false}),
     R"(<{"available":true,"version":"2.1.0","url":"u","size":1,"critical":false})"},
    {"update install without version keeps the key",
     with(serialize_update_install_result, UpdateInstallResult{false, "Aucune mise à jour", std::nullopt}),
     R"(<{"success":false,"message":"Aucune mise à jour","version":null})"},
    {"java detection, empty",
     with(serialize_java_detection_result, JavaDetectionResult{{}, std::nullopt, true, std::nullopt}),
     R"(<{"runtimes":[],"configuredPath":null,"autoInstallSupported":true,"message":null})"},
    {"java detection, one unrecognised runtime and one known",
     with(serialize_java_detection_result,
          JavaDetectionResult{{{"/usr/bin/java", "weird", std::nullopt, "path", true, false},
                               {"/opt/jdk/bin/java", "21.0.2", 21U, "bundled", true, true}},
                              "/usr/bin/java",
                              false,
                              "ok"}),
     R"(<{"runtimes":[{"path":"/usr/bin/java","version":"weird","major":null,"source":"path","exists":true,)"
     R"("recommended":false},{"path":"/opt/jdk/bin/java","version":"21.0.2","major":21,"source":"bundled",)"
     R"("exists":true,"recommended":true}],"configuredPath":"/usr/bin/java","autoInstallSupported":false,)"
     R"("message":"ok"})"},
    {"verification of a sound install",
     with(serialize_verification_result, VerificationResult{true, {}, {}, {}, "2025-03-01T08:00:00+00:00"}),
     R"(<{"valid":true,"missing":[],"corrupted":[],"stale":[],"checkedAt":"2025-03-01T08:00:00+00:00"})"},
    {"verification with findings",
     with(serialize_verification_result, VerificationResult{false, {"a", "b"}, {"c"}, {"d"}, "t"}),
     R"(<{"valid":false,"missing":["a","b"],"corrupted":["c"],"stale":["d"],"checkedAt":"t"})"},
    {"sync result", with(serialize_sync_result, SyncResult{"/i", 1, 2, 3, "/i/.orvex-manifest.json"}),
     R"(<{"installedPath":"/i","downloadedFiles":1,"skippedFiles":2,"removedFiles":3,)"
     R"("manifestPath":"/i/.orvex-manifest.json"})"},
    {"install location",
     with(serialize_install_location_info, InstallLocationInfo{"portable", "/d", "/d/l", false, "2.0.10", ""}),
     R"(<{"installType":"portable","installDir":"/d","binaryPath":"/d/l","isStandardLocation":false,)"
     R"("version":"2.0.10","installDate":""})"},
    {"system info", with(serialize_system_info, SystemInfo{16384, 8000, 8, "cpu", "Linux", "6.1"}),
     R"(<{"totalMemoryMb":16384,"availableMemoryMb":8000,"cpuCount":8,"cpuName":"cpu","osName":"Linux",)"
     R"("osVersion":"6.1"})"},
    {"detailed system info",
     with(serialize_detailed_system_info, DetailedSystemInfo{16384, 8000, 8384, 8, "cpu", "Linux", "x86_64"}),
     R"(<{"totalRamMb":16384,"availableRamMb":8000,"usedRamMb":8384,"cpuCores":8,"cpuName":"cpu",)"
     R"("osName":"Linux","osArch":"x86_64"})"},
    {"app paths", with(serialize_app_paths, AppPaths{"/a", "/c", "/m", "/p", "/l", "/j"}),
     R"(<{"appDataDir":"/a","cacheDir":"/c","modpacksDir":"/m","profilesDir":"/p","logsDir":"/l","javaDir":"/j"})"},
    {"platform info", with(serialize_platform_info, PlatformInfo{"linux", "x86_64", "linux-x64", "6.1", "Debian", false}),
     R"(<{"os":"linux","arch":"x86_64","platform":"linux-x64","version":"6.1","name":"Debian","supported":false})"},
    {"java install", with(serialize_java_install_result, JavaInstallResult{"/j/bin/java", "21.0.2", "Adoptium", "/j"}),
     R"(<{"javaExecutable":"/j/bin/java","version":"21.0.2","provider":"Adoptium","installDir":"/j"})"},
    {"support report",
     with(serialize_support_report_result, SupportReportResult{"/r.zip", 4, 123456, true, false, true, false}),
     R"(<{"zipPath":"/r.zip","fileCount":4,"totalSizeBytes":123456,"includesLauncherLogs":true,)"
     R"("includesMinecraftLogs":false,"includesCrashReports":true,"includesSystemInfo":false})"},
    {"support upload", with(serialize_support_upload_result, SupportUploadResult{"AB12", "Envoyé"}),
     R"(<{"code":"AB12","message":"Envoyé"})"},
};

TEST(ResultWriters, WriteTheExactCompactText) {
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every row that differs,
  // each under its label.
  for (const auto& c : written_cases) EXPECT_EQ(c.write(), c.expected) << c.label;
}

// The typed manifest has no `signature` key when it has none; the raw text stays as it was cached.
TEST(ResultWriters, CachedManifestResult) {
  // The body spells out a null signature. That makes it differ from what the typed manifest
  // writes, so a result that filled manifestRaw by serializing the manifest again would fail
  // below.
  const std::string raw =
      R"({"id":"m","slug":"s","name":"n","version":"1","channel":"c","baseUrl":"https://b/",)"
      R"("minecraft":{"version":"1.20.1","versionId":"1.20.1"},"modLoader":{"type":"forge","version":"4",)"
      R"("versionId":"f"},"java":{"major":21},"server":{"host":"h","port":1,"dynamic":true},)"
      R"("launch":{"minMemoryMb":1,"maxMemoryMb":2,"versionId":"f"},"pack":{"label":"l","expectedModsCount":0,)"
      R"("sourceAvailable":false},"generatedAt":"g","updatedAt":"u","signature":null})";
  auto manifest = parse_modpack_manifest(raw);
  // An ASSERT, because the next steps dereference the manifest, which holds no value after a
  // failed read.
  ASSERT_TRUE(manifest) << manifest.error();
  std::string expected_manifest;
  // The nested object's text comes from the manifest's own writer, so this test checks how the
  // result embeds it, not how the manifest itself is spelled.
  serialize_modpack_manifest(*manifest, expected_manifest);
  // Confirms the premise of the test: without this difference the typed and the raw form could be
  // mixed up unnoticed.
  ASSERT_EQ(expected_manifest.find("\"signature\""), std::string::npos);

  std::string out;
  serialize_cached_manifest_result(CachedManifestResult{*manifest, raw, "windows-x64", "2025-03-01T08:00:00+00:00"},
                                   out);
  std::string raw_quoted;
  // manifestRaw is a JSON string that holds JSON, so the quotes inside it are escaped: {"id":"m"
  // goes in as {\"id\":\"m\".
  orvex::json::append_quoted(raw_quoted, raw);
  EXPECT_EQ(out, "{\"manifest\":" + expected_manifest + ",\"manifestRaw\":" + raw_quoted +
                     ",\"platform\":\"windows-x64\",\"cachedAt\":\"2025-03-01T08:00:00+00:00\"}");
  // Parsing the output undoes that escaping and must give back the cached text unchanged. The
  // comparison above uses append_quoted for its expected value, so only this check would notice
  // wrong quoting on both sides.
  EXPECT_EQ(*orvex::json::parse(out)->find("manifestRaw")->if_string(), raw);
}

}  // namespace
