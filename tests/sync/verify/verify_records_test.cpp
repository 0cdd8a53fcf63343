// The `verify_modpack` request as the page sends it, and the verification's exact answer text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/records/record_cases.hpp"
#include "base/records/request_args.hpp"
#include "sync/verify/verify_records.hpp"

namespace {

using namespace orvex::records;
using orvex::test::appended_compact;
using orvex::test::request_reader;

// When several fields are wrong, only one is reported, and key order decides which, not the order
// sent. `installPath` sorts before `manifest` and `platform`, so the second case sends it last and
// still gets the integer `5` message.
TEST(VerifyRequest, RefusedWithTheComposedText) {
  const auto read = request_reader<VerifyRequest>();
  orvex::test::expect_refused({
      {"first key in byte order wins, manifest missing", read, "verify_modpack",
       R"({"request":{"installPath":5,"platform":true}})", "invalid type: integer `5`, expected a string"},
      {"first key in byte order wins, bad manifest present", read, "verify_modpack",
       R"({"request":{"platform":true,"manifest":{"id":3},"installPath":5}})",
       "invalid type: integer `5`, expected a string"},
      {"missing installPath", read, "verify_modpack",
       R"({"request":{"manifest":$M,"manifestRaw":"{}","platform":"windows-x64"}})", "missing field `installPath`"},
      {"request a string", read, "verify_modpack", R"({"request":"x"})",
       "invalid type: string \"x\", expected struct VerifyRequest"},
  });
}

// The comparison is on the whole string, so a change in key order, spacing or key spelling fails
// here.
TEST(VerificationResult, ExactCompactText) {
  // Empty lists must appear as `[]`, neither dropped nor null. The leading `<` is not part of the
  // JSON object.
  EXPECT_EQ(appended_compact(VerificationResult{true, {}, {}, {}, "2025-03-01T08:00:00+00:00"}),
            R"(<{"valid":true,"missing":[],"corrupted":[],"stale":[],"checkedAt":"2025-03-01T08:00:00+00:00"})");
  // Different letters in each list expose swapped fields, and two `missing` entries check
  // separator and order. `t` is no timestamp, yet is expected back unchanged.
  EXPECT_EQ(appended_compact(VerificationResult{false, {"a", "b"}, {"c"}, {"d"}, "t"}),
            R"(<{"valid":false,"missing":["a","b"],"corrupted":["c"],"stale":["d"],"checkedAt":"t"})");
}

}  // namespace
