#include "sync/modpack_state/cached_manifest_result.hpp"

namespace orvex::records {

// The nested manifest goes through its own table, as serialize_modpack_manifest writes it.
void serialize_cached_manifest_result(const CachedManifestResult& result, std::string& out) {
  append_compact(out, result);
}

}  // namespace orvex::records
