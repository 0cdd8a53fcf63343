// `last-signed-manifest.json`: what reads, what is refused, and that the raw text survives exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/records/record_cases.hpp"
#include "sync/modpack_state/cached_signed_manifest_file.hpp"

namespace {

using namespace orvex::records;

TEST(CachedSignedManifestFile, ReadAndRefused) {
  // Each row is a name, a text and the expected error, which is empty when the text reads. The
  // missing member is noticed at the closing brace, the 41st character of that one-line text.
  orvex::test::expect_read<CachedSignedManifestFile>({
      {"cachedAt that is no date reads",
       R"({"platform":"windows-x64","manifestRaw":"{}","cachedAt":"not a date"})", ""},
      {"cached file without manifestRaw", R"({"platform":"windows-x64","cachedAt":"t"})",
       "missing field `manifestRaw` at line 1 column 41"},
  });
}

TEST(CachedSignedManifestFile, KeepsTheRawTextExactly) {
  const std::string raw = "{\n  \"id\": \"m\",\n\t\"name\": \"é\\u00e9\"\n}";
  const CachedSignedManifestFile file{"windows-x64", raw, "2025-03-01T08:00:00.500+00:00"};
  const std::string text = serialize_cached_signed_manifest_file(file);
  EXPECT_EQ(text,
            "{\n"
            "  \"platform\": \"windows-x64\",\n"
            "  \"manifestRaw\": \"{\\n  \\\"id\\\": \\\"m\\\",\\n\\t\\\"name\\\": \\\"é\\\\u00e9\\\"\\n}\",\n"
            "  \"cachedAt\": \"2025-03-01T08:00:00.500+00:00\"\n"
            "}");
  auto back = visit_cached_signed_manifest_file(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->manifestRaw, raw);
}

}  // namespace
