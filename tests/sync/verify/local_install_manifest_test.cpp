// `.orvex-manifest.json`: what reads, what is refused, and the exact bytes written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/parse.hpp"
#include "base/records/record.hpp"
#include "base/records/record_cases.hpp"
#include "sync/verify/local_install_manifest.hpp"

namespace {

namespace json = orvex::json;
using namespace orvex::records;

// An empty last text means the record must read; otherwise it is the exact error. Leaving out
// `entries` is accepted, while an explicit null is refused, so the two are not interchangeable.
TEST(LocalInstallManifest, ReadAndRefused) {
  // The column counts characters up to the end of the offending value. The text through
  // `"entries":` is 53 long, so a null there ends at column 57. A missing field is reported at the
  // brace that closes its object.
  orvex::test::expect_read<LocalInstallManifest>({
      {"install manifest without entries", R"({"manifestId":"m","version":"1","files":["a"],"updatedAt":"x"})", ""},
      {"install manifest with null entries",
       R"({"manifestId":"m","version":"1","files":[],"entries":null,"updatedAt":"x"})",
       "invalid type: null, expected a sequence at line 1 column 57"},
      {"install manifest without files", R"({"manifestId":"m","version":"1","updatedAt":"x"})",
       "missing field `files` at line 1 column 48"},
      {"entry size -1 refuses the manifest",
       R"({"manifestId":"m","version":"1","files":[],"entries":[{"path":"a","size":-1}],"updatedAt":"x"})",
       "invalid value: integer `-1`, expected u64 at line 1 column 75"},
      {"entry size 1.5 refuses the manifest",
       R"({"manifestId":"m","version":"1","files":[],"entries":[{"path":"a","size":1.5}],"updatedAt":"x"})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 76"},
      {"entry without path",
       R"({"manifestId":"m","version":"1","files":[],"entries":[{"sha256":null}],"updatedAt":"x"})",
       "missing field `path` at line 1 column 69"},
  });
}

TEST(LocalInstallManifest, PrettyBytes) {
  // The second entry has only a path, to show how absent optional keys read and how they are
  // written back.
  auto m = parse_local_install_manifest(R"({"manifestId":"ulmar-main","version":"1.0.0","files":["mods/a.jar","b"],
    "entries":[{"path":"mods/a.jar","sha256":"ab","size":10,"mtime":1740816000,"version":"1.0.0"},{"path":"b"}],
    "updatedAt":"2025-03-01T08:00:00+00:00"})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_FALSE(m->entries[1].sha256);
  EXPECT_FALSE(m->entries[1].size);
  // The bytes are pinned in full: two-space indentation, a fixed key order and no line feed at the
  // end. Optional fields that hold nothing are written as null and not left out, so reading and
  // writing a record can add keys.
  EXPECT_EQ(serialize_local_install_manifest(*m),
            "{\n"
            "  \"manifestId\": \"ulmar-main\",\n"
            "  \"version\": \"1.0.0\",\n"
            "  \"files\": [\n"
            "    \"mods/a.jar\",\n"
            "    \"b\"\n"
            "  ],\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"path\": \"mods/a.jar\",\n"
            "      \"sha256\": \"ab\",\n"
            "      \"size\": 10,\n"
            "      \"mtime\": 1740816000,\n"
            "      \"version\": \"1.0.0\"\n"
            "    },\n"
            "    {\n"
            "      \"path\": \"b\",\n"
            "      \"sha256\": null,\n"
            "      \"size\": null,\n"
            "      \"mtime\": null,\n"
            "      \"version\": null\n"
            "    }\n"
            "  ],\n"
            "  \"updatedAt\": \"2025-03-01T08:00:00+00:00\"\n"
            "}");

  // Empty lists stay on one line as [], and `entries` is written even when it has nothing in it.
  // That keeps the output readable, since the reader refuses a null there.
  LocalInstallManifest empty{"m", "1", {}, {}, "t"};
  EXPECT_EQ(serialize_local_install_manifest(empty),
            "{\n  \"manifestId\": \"m\",\n  \"version\": \"1\",\n  \"files\": [],\n  \"entries\": [],\n"
            "  \"updatedAt\": \"t\"\n}");
}

// Reads entries from JSON that is already parsed. An explicit null is fine for an optional field
// such as `mtime`, unlike for the list itself.
TEST(LocalInstallManifest, EntriesFromAValue) {
  const auto value = json::parse(R"([{"path":"a","mtime":null},{"path":"b","size":3}])");
  auto entries = read_from_value<std::vector<LocalFileEntry>>(*value);
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 2U);
  EXPECT_EQ((*entries)[1].size, 3U);
  // A parsed value no longer knows where it stood in the text, so this error ends without the line
  // and column the text reader adds.
  EXPECT_EQ(read_from_value<std::vector<LocalFileEntry>>(*json::parse(R"({"path":"a"})")).error(),
            "invalid type: map, expected a sequence");
}

}  // namespace
