// The sync commands' request as the page sends it, and their exact answer text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/records/record_cases.hpp"
#include "base/records/request_args.hpp"
#include "sync/modpack_sync/sync_records.hpp"

namespace {

using namespace orvex::records;
using orvex::test::appended_compact;
using orvex::test::args_of;
using orvex::test::request_reader;

TEST(SyncRequest, RefusedWithTheComposedText) {
  const auto read = request_reader<SyncRequest>();
  // Each row gives a label, the reader, the command, the arguments and the exact error. In the
  // first row both members have a wrong type, and deltaUpdates is reported because it sorts before
  // installPath. The last row shows that an error deep inside the manifest comes back without the
  // path that led to it.
  orvex::test::expect_refused({
      {"byte order, not declaration order", read, "sync_modpack",
       R"({"request":{"installPath":5,"deltaUpdates":"no"}})",
       "invalid type: string \"no\", expected a boolean"},
      {"no request member", read, "repair_modpack", R"({"other":{}})",
       "command repair_modpack missing required key request"},
      {"sync lacking everything names manifest", read, "download_modpack", R"({"request":{}})",
       "missing field `manifest`"},
      {"concurrency as text", read, "sync_modpack",
       R"({"request":{"manifest":$M,"installPath":"/i","platform":"windows-x64","deltaUpdates":true,)"
       R"("concurrency":"8"}})",
       "invalid type: string \"8\", expected u32"},
      {"nested manifest message alone", read, "sync_modpack",
       R"({"request":{"manifest":{"java":{"major":17.0}},"platform":"p"}})",
       "invalid type: floating point `17.0`, expected u32"},
  });
}

TEST(SyncRequest, Reads) {
  auto sync = read_arg<SyncRequest>(
      "sync_modpack", kRequestArgKey,
      args_of(R"({"request":{"manifest":$M,"installPath":"/i","platform":"windows-x64","deltaUpdates":false,)"
              R"("concurrency":8}})"));
  // On failure the reader's own error text is printed, and the test stops before the fields are
  // read.
  ASSERT_TRUE(sync) << sync.error();
  EXPECT_EQ(sync->concurrency, 8U);
  // The request leaves this member out, and it must still read as unset and not fail the request.
  EXPECT_FALSE(sync->manifestRaw);
}

TEST(SyncResult, ExactCompactText) {
  // The counts 1, 2 and 3 differ so that two swapped fields would show. Member names, their order
  // and the lack of spaces are all compared; the leading "<" is not part of the record's JSON.
  EXPECT_EQ(appended_compact(SyncResult{"/i", 1, 2, 3, "/i/.orvex-manifest.json"}),
            R"(<{"installedPath":"/i","downloadedFiles":1,"skippedFiles":2,"removedFiles":3,)"
            R"("manifestPath":"/i/.orvex-manifest.json"})");
}

}  // namespace
