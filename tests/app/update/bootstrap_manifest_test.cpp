// The launcher backend's bootstrap reply: what reads, what is refused, and the manifest written back
// to the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/update/bootstrap_manifest.hpp"
#include "base/json/parse.hpp"
#include "base/records/record_cases.hpp"

namespace {

namespace json = orvex::json;
using namespace orvex::records;

// Replies are read from text into records and, in the second test, written back out as compact
// JSON. Refusals are compared word for word with their column, so a change in the reader's wording
// or position breaks the table. The reader judges shape alone: `success` false with null data
// still reads, and turning that into an error is left to whoever uses the reply.
TEST(BootstrapReply, ReadAndRefused) {
  // An object's missing field is found at its closing brace: `critical` is reported at column 119,
  // where the data object ends, one before the end of the reply. A size of 12.5 has the wrong
  // type, while -1 is an integer out of range for u64, hence the two different wordings.
  orvex::test::expect_read<ApiResponse>({
      {"bootstrap without success", R"({"data":null})", "missing field `success` at line 1 column 13"},
      {"bootstrap success false data null", R"({"success":false,"data":null})", ""},
      {"bootstrap without critical",
       R"({"success":true,"data":{"version":"v","url":"u","changelog":"c","publishedAt":"p","size":1,)"
       R"("sha256":"s","platforms":[]}})",
       "missing field `critical` at line 1 column 119"},
      {"bootstrap critical null",
       R"({"success":true,"data":{"version":"v","url":"u","changelog":"c","publishedAt":"p","size":1,)"
       R"("sha256":"s","platforms":[],"critical":null}})",
       "invalid type: null, expected a boolean at line 1 column 134"},
      {"bootstrap platformBuilds null",
       R"({"success":true,"data":{"version":"v","url":"u","changelog":"c","publishedAt":"p","size":1,)"
       R"("sha256":"s","platforms":[],"critical":false,"platformBuilds":null}})",
       "invalid type: null, expected a map at line 1 column 157"},
      {"platform build without size",
       R"({"success":true,"data":{"version":"v","url":"u","changelog":"c","publishedAt":"p","size":1,)"
       R"("sha256":"s","platforms":[],"critical":false,"platformBuilds":{"w":{"url":"u","sha256":"s"}}}})",
       "missing field `size` at line 1 column 182"},
      {"platform build size 12.5",
       R"({"success":true,"data":{"version":"v","url":"u","changelog":"c","publishedAt":"p","size":1,)"
       R"("sha256":"s","platforms":[],"critical":false,"platformBuilds":{"w":{"url":"u","sha256":"s","size":12.5}}}})",
       "invalid type: floating point `12.5`, expected u64 at line 1 column 193"},
      {"platform build size -1",
       R"({"success":true,"data":{"version":"v","url":"u","changelog":"c","publishedAt":"p","size":1,)"
       R"("sha256":"s","platforms":[],"critical":false,"platformBuilds":{"w":{"url":"u","sha256":"s","size":-1}}}})",
       "invalid value: integer `-1`, expected u64 at line 1 column 191"},
  });
}

TEST(BootstrapReply, ManifestReadAndWrittenBack) {
  // Both objects are left open here: each use adds its own tail, either `}}` to close data and
  // reply, or a `platformBuilds` field first.
  const std::string head =
      R"({"success":true,"data":{"version":"2.1.0","url":"https://u/a.exe","changelog":"Notes","publishedAt":"p",)"
      R"("size":42,"sha256":"ab","platforms":["windows-x64"],"critical":true)";
  auto only_success = read_from_text<ApiResponse>(R"({"success":true})");
  ASSERT_TRUE(only_success);
  EXPECT_FALSE(only_success->data);

  auto without_builds = read_from_text<ApiResponse>(head + "}}");
  ASSERT_TRUE(without_builds) << without_builds.error();
  // A missing `platformBuilds` becomes an empty map and is written as `{}`, although an explicit
  // null is refused above.
  EXPECT_EQ(to_compact(*without_builds->data),
            R"({"version":"2.1.0","url":"https://u/a.exe","changelog":"Notes","publishedAt":"p","size":42,)"
            R"("sha256":"ab","platforms":["windows-x64"],"critical":true,"platformBuilds":{}})");

  // A platform named twice keeps the later build: no duplicate-key refusal inside the map.
  auto twice = read_from_text<ApiResponse>(
      head + R"(,"platformBuilds":{"windows-x64":{"url":"old","sha256":"1","size":1},)"
             R"("linux-x64":{"url":"l","sha256":"3","size":3,"platforms":[]},)"
             R"("windows-x64":{"url":"new","sha256":"2","size":2}}}})");
  ASSERT_TRUE(twice) << twice.error();
  const auto& builds = twice->data->platformBuilds;
  // Three entries go in and two remain.
  ASSERT_EQ(builds.size(), 2U);
  EXPECT_EQ(builds.at("windows-x64").url, "new");
  EXPECT_EQ(builds.at("windows-x64").size, 2U);

  // Map order is not fixed: compare the written object as a value.
  const std::string out = to_compact(*twice->data);
  // The unknown `platforms` of the linux build is dropped on reading, so it does not come back
  // here.
  EXPECT_EQ(*json::parse(out), *json::parse(R"({"version":"2.1.0","url":"https://u/a.exe","changelog":"Notes",)"
                                            R"("publishedAt":"p","size":42,"sha256":"ab","platforms":["windows-x64"],)"
                                            R"("critical":true,"platformBuilds":{)"
                                            R"("windows-x64":{"url":"new","sha256":"2","size":2},)"
                                            R"("linux-x64":{"url":"l","sha256":"3","size":3}}})"));
  // The value comparison says nothing about order, so the fields before the map are also checked
  // as text, up to the key where the order stops being fixed.
  EXPECT_EQ(out.substr(0, out.find("\"platformBuilds\"")),
            R"({"version":"2.1.0","url":"https://u/a.exe","changelog":"Notes","publishedAt":"p","size":42,)"
            R"("sha256":"ab","platforms":["windows-x64"],"critical":true,)");

  // The largest u64 must keep all its digits; passing through a double would round it to
  // 18446744073709551616.
  EXPECT_EQ(to_compact(PlatformBuild{"u", "s", 18446744073709551615ULL}),
            R"({"url":"u","sha256":"s","size":18446744073709551615})");
}

}  // namespace
