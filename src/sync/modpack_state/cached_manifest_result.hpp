// Result of `load_cached_signed_manifest`: the cached manifest, typed and as its verified raw text.
// Written compact, never read back.
#pragma once

#include <string>

#include "base/records/record.hpp"
#include "sync/manifest/manifest.hpp"

namespace orvex::records {

struct CachedManifestResult {
  ModpackManifest manifest;  // written without `signature` when it has none
  std::string manifestRaw;   // unchanged, as cached
  std::string platform;
  std::string cachedAt;  // RFC 3339, offset form
};
ORVEX_RECORD(CachedManifestResult, "CachedManifestResult",
             field("manifest", &CachedManifestResult::manifest, required),
             field("manifestRaw", &CachedManifestResult::manifestRaw, required),
             field("platform", &CachedManifestResult::platform, required),
             field("cachedAt", &CachedManifestResult::cachedAt, required))

}  // namespace orvex::records
