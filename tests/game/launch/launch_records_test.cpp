// The `launch_minecraft` request as the page sends it, and the launch's exact answer text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/records/read_only_record.hpp"
#include "base/records/record_cases.hpp"
#include "base/records/request_args.hpp"
#include "game/launch/launch_records.hpp"

namespace {

using namespace orvex::records;

// Objects at namespace scope in one source file are initialised in the order they are defined.
// Both JSON texts must stay above launch_marks, which reads them while it is being built.
const std::string profile_json =
    R"({"id":"default","name":"Default","gameDir":"/g","createdAt":"2024-05-01T10:00:00.000Z"})";
const std::string auth_json =
    R"({"mode":"microsoft","username":"Steve","offlineUsername":"","uuid":"u-1","accessToken":"secret"})";
// $P and $A stand for the profile and auth objects above, $M for the manifest.
const orvex::test::Marks launch_marks = {{"$P", profile_json}, {"$A", auth_json}};

// Covers wrong types, numbers out of range and absent fields. Null is refused for the flag and for
// the lists, although leaving those keys out is fine.
TEST(LaunchRequest, RefusedWithTheComposedText) {
  const auto read = orvex::test::request_reader<LaunchRequest>();
  // 4294967296 is 2^32, one more than a u32 can hold. 4096.0 is refused despite being a whole
  // number, because it is written as a floating point value. Where two fields are absent the
  // message names one: `name` rather than `gameDir`, and `profile` rather than `auth`.
  orvex::test::expect_refused(
      {
          {"jvmOptimized null", read, "launch_minecraft",
           R"({"request":{"installPath":"/i","profile":$P,"manifest":$M,"auth":$A,"jvmOptimized":null}})",
           "invalid type: null, expected a boolean"},
          {"extraJvmArgs null", read, "launch_minecraft",
           R"({"request":{"installPath":"/i","profile":$P,"manifest":$M,"auth":$A,"extraJvmArgs":null}})",
           "invalid type: null, expected a sequence"},
          {"profile jvmArgs null, no path prefix", read, "launch_minecraft",
           R"({"request":{"installPath":"/i","profile":{"id":"d","name":"n","gameDir":"/g","createdAt":"t","jvmArgs":null},)"
           R"("manifest":$M,"auth":$A}})",
           "invalid type: null, expected a sequence"},
          {"minMemoryMb negative", read, "launch_minecraft",
           R"({"request":{"installPath":"/i","profile":$P,"manifest":$M,"auth":$A,"minMemoryMb":-1}})",
           "invalid value: integer `-1`, expected u32"},
          {"maxMemoryMb beyond u32", read, "launch_minecraft",
           R"({"request":{"installPath":"/i","profile":$P,"manifest":$M,"auth":$A,"maxMemoryMb":4294967296}})",
           "invalid value: integer `4294967296`, expected u32"},
          {"profile maxMemoryMb with a fraction", read, "launch_minecraft",
           R"({"request":{"installPath":"/i","profile":{"id":"d","name":"n","gameDir":"/g","createdAt":"t",)"
           R"("maxMemoryMb":4096.0},"manifest":$M,"auth":$A}})",
           "invalid type: floating point `4096.0`, expected u32"},
          {"profile lacking name and gameDir names name alone", read, "launch_minecraft",
           R"({"request":{"installPath":"/i","profile":{"id":"d","createdAt":"t"},"manifest":$M,"auth":$A}})",
           "missing field `name`"},
          {"lacking profile and auth names profile", read, "launch_minecraft",
           R"({"request":{"installPath":"/i","manifest":$M}})", "missing field `profile`"},
          {"auth is read by its own record", read, "launch_minecraft",
           R"({"request":{"installPath":"/i","profile":$P,"manifest":$M,"auth":{"mode":"custom","username":"",)"
           R"("offlineUsername":"","uuid":"","customToken":7}}})",
           "invalid type: integer `7`, expected a string"},
      },
      launch_marks);
}

TEST(LaunchRequest, DefaultsAndIgnoredKeys) {
  // Neither the sibling key "other" nor the nested "encrypted" object stops the read. An explicit
  // null for minMemoryMb is accepted here, unlike the nulls refused above.
  auto r = read_arg<LaunchRequest>(
      "launch_minecraft", kRequestArgKey,
      orvex::test::args_of(
          R"({"other":1,"request":{"installPath":"/i","profile":$P,"manifest":$M,"manifestRaw":"{}",)"
          R"("auth":{"mode":"none","username":"","offlineUsername":"","uuid":"","encrypted":{"x":[1]}},)"
          R"("minMemoryMb":null}})",
          launch_marks));
  ASSERT_TRUE(r) << r.error();
  // An absent jvmOptimized means true, so a page that leaves the key out gets the optimised
  // launch.
  EXPECT_TRUE(r->jvmOptimized);
  EXPECT_TRUE(r->extraJvmArgs.empty());
  // Null and an absent key end the same way: minMemoryMb was sent as null, maxMemoryMb was not
  // sent, and both are unset.
  EXPECT_FALSE(r->minMemoryMb);
  EXPECT_FALSE(r->maxMemoryMb);
  EXPECT_EQ(r->auth.mode, "none");
  EXPECT_EQ(r->profile.name, "Default");
  EXPECT_TRUE(r->profile.jvmArgs.empty());
  EXPECT_FALSE(r->profile.lastUsedAt);
  // This id comes from the manifest behind $M, which launch_marks does not define, so the test
  // support has to supply it.
  EXPECT_EQ(r->manifest.id, "ulmar-main");
  // The raw manifest stays the text that was sent. It is not checked against the parsed manifest,
  // which has different content here.
  EXPECT_EQ(r->manifestRaw, "{}");

  auto set = read_arg<LaunchRequest>(
      "launch_minecraft", kRequestArgKey,
      orvex::test::args_of(R"({"request":{"installPath":"/i","profile":$P,"manifest":$M,"auth":$A,)"
                           R"("jvmOptimized":false,"extraJvmArgs":["-Xss4M"],"maxMemoryMb":4294967295}})",
                           launch_marks));
  ASSERT_TRUE(set) << set.error();
  EXPECT_FALSE(set->jvmOptimized);
  EXPECT_EQ(set->extraJvmArgs, std::vector<std::string>{"-Xss4M"});
  // 4294967295 is the largest u32 and must pass, the counterpart of the refused 4294967296.
  EXPECT_EQ(set->maxMemoryMb, 4294967295U);
  EXPECT_EQ(set->auth.accessToken, "secret");
}

// Records holding tokens have no written form at all; the others do.
static_assert(!Writable<AuthState>);
// LaunchRequest contains an AuthState, so writing a request out would write its tokens as well.
// Checked at compile time: giving either type a written form breaks the build.
static_assert(!Writable<LaunchRequest>);
static_assert(Writable<LaunchProfile>);

// The leading `<` is not part of the JSON; it stands before the record, which must be appended to
// existing text and not replace it. In the raw string `\\` is the JSON escape for the single
// backslash in the path.
TEST(LaunchResult, ExactCompactText) {
  EXPECT_EQ(orvex::test::appended_compact(LaunchResult{4294967295U, "C:\\logs\\latest.log"}),
            R"(<{"pid":4294967295,"logPath":"C:\\logs\\latest.log"})");
}

}  // namespace
