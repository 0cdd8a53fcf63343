// `last-signed-manifest.json`: the last modpack manifest whose signature was verified, kept for use
// without the backend. Written pretty; the loader verifies the signature again over `manifestRaw`.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/records/record.hpp"

namespace orvex::records {

struct CachedSignedManifestFile {
  std::string platform;     // `platform` of the sync request that stored it
  std::string manifestRaw;  // exactly as received: the signature covers these bytes
  std::string cachedAt;     // RFC 3339, offset form; kept as text, never checked as a date
};
ORVEX_RECORD(CachedSignedManifestFile, "CachedSignedManifestFile",
             field("platform", &CachedSignedManifestFile::platform, required),
             field("manifestRaw", &CachedSignedManifestFile::manifestRaw, required),
             field("cachedAt", &CachedSignedManifestFile::cachedAt, required))

std::expected<CachedSignedManifestFile, std::string> visit_cached_signed_manifest_file(std::string_view text);
std::string serialize_cached_signed_manifest_file(const CachedSignedManifestFile& file);

}  // namespace orvex::records
