/*
 * Turns reply bodies into records and records into compact JSON through the shared record
 * templates, which follow each type's field table.
 */
#include "base/records/backend.hpp"

namespace orvex::records {

std::expected<ServerUpdateResponse, std::string> parse_server_update_response(std::string_view body) {
  return read_from_text<ServerUpdateResponse>(body);
}

// `{"success":false}` reads well with `data` none, but `{}` is an error because `success` is
// required.
std::expected<ApiResponse, std::string> parse_api_response(std::string_view body) {
  return read_from_text<ApiResponse>(body);
}

std::expected<ManifestDeltaResponse, std::string> parse_manifest_delta_response(std::string_view body) {
  return read_from_text<ManifestDeltaResponse>(body);
}

void serialize_bootstrap_manifest(const BootstrapManifest& manifest, std::string& out) {
  append_compact(out, manifest);
}

void serialize_platform_build(const PlatformBuild& build, std::string& out) { append_compact(out, build); }

}  // namespace orvex::records
