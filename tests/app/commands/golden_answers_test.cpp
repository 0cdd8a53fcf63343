// The answers and event payloads the page receives, each tied to golden JSON files in
// tests/fixtures/golden/. A file is read into its record and written back: it must come out byte
// for byte, so a member renamed, added, dropped or moved in a record fails here. The page's own test
// checks the same files against its TypeScript types, which ties both hand-written sides together.
#include <gtest/gtest.h>

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/launcher_install/install_location_info.hpp"
#include "app/support/support_records.hpp"
#include "app/token/custom_token_validation.hpp"
#include "app/update/bootstrap_manifest.hpp"
#include "app/update/update_records.hpp"
#include "app/utility/utility_records.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/records/record.hpp"
#include "game/java/java_records.hpp"
#include "game/launch/launch_records.hpp"
#include "support/temp_dir.hpp"
#include "sync/modpack_state/cached_manifest_result.hpp"
#include "sync/modpack_sync/sync_events.hpp"
#include "sync/modpack_sync/sync_records.hpp"
#include "sync/verify/verify_records.hpp"

namespace orvex::records {
namespace {

namespace fs = std::filesystem;

// Reads each golden file into its record, writes the record out again and compares the result with
// the file. The list in golden_cases pairs a file name with a function made by through, which
// hides the record's type, so one loop can serve them all. Two outputs are compared, the pretty
// text and the JSON value, because they come from separate conversions. A second test holds the
// list against the folder, so neither can grow without the other.
fs::path golden_dir() { return fs::path(ORVEX_TEST_FIXTURES_DIR) / "golden"; }

struct Written {
  std::string pretty;  // the record's own writer
  json::Value value;   // the value a command answers with
};

using RoundTrip = std::function<std::expected<Written, std::string>(std::string_view)>;

// The record type is fixed here at compile time, while the returned function has the same
// signature for every record and so fits in one vector. A failed read passes its error text on for
// the test to report.
template <Readable R>
RoundTrip through() {
  return [](std::string_view text) -> std::expected<Written, std::string> {
    auto record = read_from_text<R>(text);
    if (!record) return std::unexpected(record.error());
    // Both forms come from the same record, so a difference between them lies in the conversions
    // and not in the reading.
    return Written{to_pretty(*record), to_value(*record)};
  };
}

struct GoldenCase {
  std::string file;
  RoundTrip round_trip;
};

// "<Record>.json" sets every optional member; "<Record>.none.json" leaves them all none.
const std::vector<GoldenCase>& golden_cases() {
  static const std::vector<GoldenCase> cases = {
      {"AppPaths.json", through<AppPaths>()},
      {"BootstrapManifest.json", through<BootstrapManifest>()},
      {"CachedManifestResult.json", through<CachedManifestResult>()},
      {"CachedManifestResult.none.json", through<CachedManifestResult>()},
      {"CustomTokenValidation.json", through<token::CustomTokenValidation>()},
      {"DetailedSystemInfo.json", through<DetailedSystemInfo>()},
      {"DownloadProgress.json", through<DownloadProgress>()},
      {"InstallLocationInfo.json", through<InstallLocationInfo>()},
      {"JavaDetectionResult.json", through<JavaDetectionResult>()},
      {"JavaDetectionResult.none.json", through<JavaDetectionResult>()},
      {"JavaInstallResult.json", through<JavaInstallResult>()},
      {"LaunchResult.json", through<LaunchResult>()},
      {"LauncherErrorPayload.json", through<LauncherErrorPayload>()},
      {"PlatformInfo.json", through<PlatformInfo>()},
      {"SupportReportResult.json", through<SupportReportResult>()},
      {"SupportUploadResult.json", through<SupportUploadResult>()},
      {"SyncResult.json", through<SyncResult>()},
      {"SystemInfo.json", through<SystemInfo>()},
      {"UpdateCheckResult.json", through<UpdateCheckResult>()},
      {"UpdateCheckResult.none.json", through<UpdateCheckResult>()},
      {"UpdateInstallResult.json", through<UpdateInstallResult>()},
      {"UpdateInstallResult.none.json", through<UpdateInstallResult>()},
      {"VerificationResult.json", through<VerificationResult>()},
  };
  return cases;
}

TEST(GoldenAnswers, EachFileReadsIntoItsRecordAndIsWrittenBackUnchanged) {
  for (const GoldenCase& c : golden_cases()) {
    SCOPED_TRACE(c.file);
    const std::string text = test::read_whole_file(golden_dir() / c.file);
    // This also guards the subtraction below: an empty file stops here, before size() - 1 could
    // wrap around.
    if (!text.ends_with("}\n")) {
      ADD_FAILURE() << "a golden file is one JSON object and a final line feed";
      // Goes on to the next file, so one bad file does not hide the results of the rest.
      continue;
    }
    // Drops the final line feed only, as the pretty writer is expected to end at the closing
    // brace. The view points into `text`, which lives until the end of this pass.
    const std::string_view body = std::string_view(text).substr(0, text.size() - 1);
    auto written = c.round_trip(body);
    if (!written) {
      ADD_FAILURE() << "does not read into its record: " << written.error();
      continue;
    }
    EXPECT_EQ(written->pretty, body);
    auto parsed = json::parse(body);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().to_string();
    // Both sides pass through the same compact writer, so the file's spacing cannot cause a
    // difference; only the content can.
    EXPECT_EQ(json::to_compact(written->value), json::to_compact(*parsed)) << "the command's answer differs";
  }
}

TEST(GoldenAnswers, EveryGoldenFileHasItsRecord) {
  std::set<std::string> on_disk;
  for (const auto& entry : fs::directory_iterator(golden_dir())) on_disk.insert(entry.path().filename().string());
  std::set<std::string> checked;
  // The result of insert is checked because a set would silently swallow a file listed twice.
  for (const GoldenCase& c : golden_cases()) EXPECT_TRUE(checked.insert(c.file).second) << "twice: " << c.file;
  // Comparing whole sets fails in both directions: a file that no row covers, and a row whose file
  // is gone.
  EXPECT_EQ(on_disk, checked);
}

}  // namespace
}  // namespace orvex::records
