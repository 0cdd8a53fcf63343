// Replies of the launcher backend: the update offer, the bootstrap manifest and the modpack delta.
// Each is one whole reply body; keys we do not hold are skipped, a repeated record key is refused.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records/record.hpp"

namespace orvex::records {

// Counted, never verified.
struct UpdateSignatureEntry {
  std::string keyId;
  std::string sig;
};
ORVEX_RECORD(UpdateSignatureEntry, "UpdateSignatureEntry",
             field("keyId", &UpdateSignatureEntry::keyId, defaulted),
             field("sig", &UpdateSignatureEntry::sig, defaulted))

struct ServerUpdate {
  std::string version;
  std::string url;
  std::optional<std::string> changelog;
  std::uint64_t size = 0;
  std::optional<std::string> sha256;
  std::optional<std::string> signature;  // standard base64 of a 64-byte Ed25519 signature
  std::vector<UpdateSignatureEntry> signatures;
  std::optional<std::string> minVersion;
  std::optional<bool> critical;
};
ORVEX_RECORD(ServerUpdate, "ServerUpdate",
             field("version", &ServerUpdate::version, required),
             field("url", &ServerUpdate::url, required),
             field("changelog", &ServerUpdate::changelog, optional),
             field("size", &ServerUpdate::size, defaulted),
             field("sha256", &ServerUpdate::sha256, optional),
             field("signature", &ServerUpdate::signature, optional),
             field("signatures", &ServerUpdate::signatures, defaulted),
             field("minVersion", &ServerUpdate::minVersion, optional),
             field("critical", &ServerUpdate::critical, optional))

// GET /api/updates?platform=…; no `data` means no update is offered.
struct ServerUpdateResponse {
  std::optional<ServerUpdate> data;
};
ORVEX_RECORD(ServerUpdateResponse, "ServerUpdateResponse",
             field("data", &ServerUpdateResponse::data, optional))

struct PlatformBuild {
  std::string url;
  std::string sha256;
  std::uint64_t size = 0;
};
ORVEX_RECORD(PlatformBuild, "PlatformBuild",
             field("url", &PlatformBuild::url, required),
             field("sha256", &PlatformBuild::sha256, required),
             field("size", &PlatformBuild::size, required))

// Also the result of `fetch_bootstrap_manifest`, written back with its values as read.
struct BootstrapManifest {
  std::string version;
  std::string url;
  std::string changelog;
  std::string publishedAt;  // as the server wrote it
  std::uint64_t size = 0;
  std::string sha256;
  std::vector<std::string> platforms;
  bool critical = false;
  std::map<std::string, PlatformBuild> platformBuilds;  // a repeated platform keeps its last build
};
ORVEX_RECORD(BootstrapManifest, "BootstrapManifest",
             field("version", &BootstrapManifest::version, required),
             field("url", &BootstrapManifest::url, required),
             field("changelog", &BootstrapManifest::changelog, required),
             field("publishedAt", &BootstrapManifest::publishedAt, required),
             field("size", &BootstrapManifest::size, required),
             field("sha256", &BootstrapManifest::sha256, required),
             field("platforms", &BootstrapManifest::platforms, required),
             field("critical", &BootstrapManifest::critical, required),
             field("platformBuilds", &BootstrapManifest::platformBuilds, defaulted))

// GET /api/updates. Whether success false or a missing `data` is an error is the caller's call.
struct ApiResponse {
  bool success = false;
  std::optional<BootstrapManifest> data;
};
ORVEX_RECORD(ApiResponse, "ApiResponse",
             field("success", &ApiResponse::success, required),
             field("data", &ApiResponse::data, optional))

struct ManifestDeltaEntry {
  std::string path;  // relative to the install root, as the manifest's file entries give it
};
ORVEX_RECORD(ManifestDeltaEntry, "ManifestDeltaEntry", field("path", &ManifestDeltaEntry::path, defaulted))

struct ManifestDelta {
  std::vector<ManifestDeltaEntry> added;
  std::vector<ManifestDeltaEntry> modified;
  std::vector<ManifestDeltaEntry> removed;
};
ORVEX_RECORD(ManifestDelta, "ManifestDelta",
             field("added", &ManifestDelta::added, defaulted),
             field("modified", &ManifestDelta::modified, defaulted),
             field("removed", &ManifestDelta::removed, defaulted))

// GET /api/manifest/delta?from=…&platform=…; no `data` is an empty delta.
struct ManifestDeltaResponse {
  std::optional<ManifestDelta> data;
};
ORVEX_RECORD(ManifestDeltaResponse, "ManifestDeltaResponse",
             field("data", &ManifestDeltaResponse::data, optional))

std::expected<ServerUpdateResponse, std::string> parse_server_update_response(std::string_view body);
std::expected<ApiResponse, std::string> parse_api_response(std::string_view body);
std::expected<ManifestDeltaResponse, std::string> parse_manifest_delta_response(std::string_view body);

// Append the compact form to `out`: the command result of `fetch_bootstrap_manifest`.
void serialize_bootstrap_manifest(const BootstrapManifest& manifest, std::string& out);
void serialize_platform_build(const PlatformBuild& build, std::string& out);

}  // namespace orvex::records
