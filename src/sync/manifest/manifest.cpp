/*
 * Both functions work from the field table declared for ModpackManifest, so its order decides the
 * key numbers too.
 */
#include "sync/manifest/manifest.hpp"

namespace orvex::records {

std::expected<ModpackManifest, std::string> parse_modpack_manifest(std::string_view text) {
  return read_from_text<ModpackManifest>(text);
}

std::size_t match_modpack_manifest_key(std::string_view key) { return field_index<ModpackManifest>(key); }

}  // namespace orvex::records
