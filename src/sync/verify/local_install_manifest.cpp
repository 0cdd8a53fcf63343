#include "sync/verify/local_install_manifest.hpp"

namespace orvex::records {

std::expected<LocalInstallManifest, std::string> parse_local_install_manifest(std::string_view text) {
  return read_from_text<LocalInstallManifest>(text);
}

std::expected<std::vector<LocalFileEntry>, std::string> visit_local_file_entries(const json::Value& value) {
  return read_from_value<std::vector<LocalFileEntry>>(value);
}

std::string serialize_local_install_manifest(const LocalInstallManifest& manifest) { return to_pretty(manifest); }

void serialize_local_file_entry(json::Writer& w, const LocalFileEntry& entry) { write(w, entry); }

}  // namespace orvex::records
