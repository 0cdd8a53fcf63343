// The request of the four sync commands (`sync_modpack`, `repair_modpack`, `download_modpack`,
// `download_modpack_parallel`) and their answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/records/record.hpp"
#include "sync/manifest/manifest.hpp"

namespace orvex::records {

// Read on the command-argument path only.
struct SyncRequest {
  ModpackManifest manifest;
  std::optional<std::string> manifestRaw;
  std::string installPath;
  std::string platform;
  bool deltaUpdates = false;
  std::optional<std::uint32_t> concurrency;  // kept, never used as a setting
};
ORVEX_RECORD(SyncRequest, "SyncRequest",
             field("manifest", &SyncRequest::manifest, required),
             field("manifestRaw", &SyncRequest::manifestRaw, optional),
             field("installPath", &SyncRequest::installPath, required),
             field("platform", &SyncRequest::platform, required),
             field("deltaUpdates", &SyncRequest::deltaUpdates, required),
             field("concurrency", &SyncRequest::concurrency, optional))

// Written compact, never read back.
struct SyncResult {
  std::string installedPath;
  std::uint32_t downloadedFiles = 0;
  std::uint32_t skippedFiles = 0;
  std::uint32_t removedFiles = 0;
  std::string manifestPath;  // the .orvex-manifest.json the run wrote
};
ORVEX_RECORD(SyncResult, "SyncResult",
             field("installedPath", &SyncResult::installedPath, required),
             field("downloadedFiles", &SyncResult::downloadedFiles, required),
             field("skippedFiles", &SyncResult::skippedFiles, required),
             field("removedFiles", &SyncResult::removedFiles, required),
             field("manifestPath", &SyncResult::manifestPath, required))

}  // namespace orvex::records
