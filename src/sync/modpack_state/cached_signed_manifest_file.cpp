/*
 * Converts the cache record to and from text through its field table; no signature is checked at
 * this level.
 */
#include "sync/modpack_state/cached_signed_manifest_file.hpp"

namespace orvex::records {

std::expected<CachedSignedManifestFile, std::string> visit_cached_signed_manifest_file(std::string_view text) {
  return read_from_text<CachedSignedManifestFile>(text);
}

std::string serialize_cached_signed_manifest_file(const CachedSignedManifestFile& file) { return to_pretty(file); }

}  // namespace orvex::records
