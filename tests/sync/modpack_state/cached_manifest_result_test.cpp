// The answer of `load_cached_signed_manifest`: the typed manifest has no `signature` key when it has
// none; the raw text stays as it was cached.
#include <gtest/gtest.h>

#include <string>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/records/record.hpp"
#include "sync/manifest/manifest.hpp"
#include "sync/modpack_state/cached_manifest_result.hpp"

namespace {

using namespace orvex::records;

// The wrapper is compared byte for byte, but the inner manifest is rendered by the same
// `to_compact`. The test therefore fixes the wrapper's member order and not the manifest's.
TEST(CachedManifestResult, ExactCompactText) {
  const std::string raw =
      R"({"id":"m","slug":"s","name":"n","version":"1","channel":"c","baseUrl":"https://b/",)"
      R"("minecraft":{"version":"1.20.1","versionId":"1.20.1"},"modLoader":{"type":"forge","version":"4",)"
      R"("versionId":"f"},"java":{"major":21},"server":{"host":"h","port":1,"dynamic":true},)"
      R"("launch":{"minMemoryMb":1,"maxMemoryMb":2,"versionId":"f"},"pack":{"label":"l","expectedModsCount":0,)"
      R"("sourceAvailable":false},"generatedAt":"g","updatedAt":"u","signature":null})";
  auto manifest = parse_modpack_manifest(raw);
  ASSERT_TRUE(manifest) << manifest.error();
  const std::string expected_manifest = to_compact(*manifest);
  // The raw text holds `"signature":null`. Had the writer kept that null, both sides of the
  // comparison below would carry it and still match, so its absence is checked here first.
  ASSERT_EQ(expected_manifest.find("\"signature\""), std::string::npos);

  const std::string out =
      to_compact(CachedManifestResult{*manifest, raw, "windows-x64", "2025-03-01T08:00:00+00:00"});
  std::string raw_quoted;
  orvex::json::append_quoted(raw_quoted, raw);
  EXPECT_EQ(out, "{\"manifest\":" + expected_manifest + ",\"manifestRaw\":" + raw_quoted +
                     ",\"platform\":\"windows-x64\",\"cachedAt\":\"2025-03-01T08:00:00+00:00\"}");
  // Parsing undoes the quoting, which shows that the null signature is still in the raw text
  // though the typed half has dropped it.
  EXPECT_EQ(*orvex::json::parse(out)->find("manifestRaw")->if_string(), raw);
}

}  // namespace
