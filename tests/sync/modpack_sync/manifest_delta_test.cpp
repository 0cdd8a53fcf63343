// The launcher backend's delta reply: what reads, what is refused, and the values read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/records/record_cases.hpp"
#include "sync/modpack_sync/manifest_delta.hpp"

namespace {

using namespace orvex::records;

TEST(ManifestDeltaReply, ReadAndRefused) {
  orvex::test::expect_read<ManifestDeltaResponse>({
      {"delta empty", "{}", ""},
      {"delta entry a string", R"({"data":{"added":["a"]}})",
       "invalid type: string \"a\", expected struct ManifestDeltaEntry at line 1 column 21"},
      {"delta removed null", R"({"data":{"removed":null}})",
       "invalid type: null, expected a sequence at line 1 column 23"},
      {"delta followed by a second object", "{}\n{}", "trailing characters at line 2 column 1"},
  });
}

TEST(ManifestDeltaReply, Values) {
  for (const char* body : {"{}", R"({"data":null})"}) {
    auto none = read_from_text<ManifestDeltaResponse>(body);
    ASSERT_TRUE(none) << body;
    EXPECT_FALSE(none->data) << body;
  }
  auto empty = read_from_text<ManifestDeltaResponse>(R"({"data":{}})");
  ASSERT_TRUE(empty && empty->data);
  EXPECT_TRUE(empty->data->added.empty() && empty->data->modified.empty() && empty->data->removed.empty());

  auto some = read_from_text<ManifestDeltaResponse>(R"({"data":{"added":[{}],"removed":[{"path":"mods/old.jar"}]}})");
  ASSERT_TRUE(some) << some.error();
  ASSERT_EQ(some->data->added.size(), 1U);
  EXPECT_EQ(some->data->added[0].path, "");
  EXPECT_EQ(some->data->removed[0].path, "mods/old.jar");
}

}  // namespace
