#include "sync/manifest/manifest.hpp"

namespace orvex::records {

std::expected<ModpackManifest, std::string> visit_modpack_manifest(const json::Value& value) {
  return read_from_value<ModpackManifest>(value);
}

std::expected<ModpackManifest, std::string> parse_modpack_manifest(std::string_view text) {
  return read_from_text<ModpackManifest>(text);
}

void serialize_modpack_manifest(const ModpackManifest& manifest, std::string& out) { append_compact(out, manifest); }

std::expected<ManifestSignatureEntry, std::string> visit_manifest_signature_entry(const json::Value& value) {
  return read_from_value<ManifestSignatureEntry>(value);
}

std::string serialize_manifest_signature_entry(const ManifestSignatureEntry& entry) { return to_compact(entry); }

std::size_t match_modpack_manifest_key(std::string_view key) { return field_index<ModpackManifest>(key); }

}  // namespace orvex::records
