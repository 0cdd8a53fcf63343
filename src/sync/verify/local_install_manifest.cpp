/*
 * Passes both directions to the generic record code, which works from the field lists declared in
 * the header.
 */
#include "sync/verify/local_install_manifest.hpp"

namespace orvex::records {

std::expected<LocalInstallManifest, std::string> parse_local_install_manifest(std::string_view text) {
  return read_from_text<LocalInstallManifest>(text);
}

std::string serialize_local_install_manifest(const LocalInstallManifest& manifest) { return to_pretty(manifest); }

}  // namespace orvex::records
