// The launcher backend's bootstrap reply (GET /api/updates, no query), and the
// `fetch_bootstrap_manifest` command's answer: the manifest written back with its values as read.
// One whole reply body; keys we do not hold are skipped, a repeated record key is refused.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/records/data_envelope.hpp"
#include "base/records/record.hpp"

namespace orvex::records {

struct PlatformBuild {
  std::string url;
  std::string sha256;
  std::uint64_t size = 0;
};
ORVEX_RECORD(PlatformBuild, "PlatformBuild",
             field("url", &PlatformBuild::url, required),
             field("sha256", &PlatformBuild::sha256, required),
             field("size", &PlatformBuild::size, required))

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

// Whether success false or a missing `data` is an error is the caller's call.
ORVEX_DATA_ENVELOPE(ApiResponse, BootstrapManifest, "ApiResponse", required);

}  // namespace orvex::records
