// The launcher backend's delta reply: GET /api/manifest/delta?from=…&platform=…. One whole reply
// body; keys we do not hold are skipped, a repeated record key is refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/records/data_envelope.hpp"
#include "base/records/record.hpp"

namespace orvex::records {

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

// No `data` is an empty delta.
ORVEX_DATA_ENVELOPE(ManifestDeltaResponse, ManifestDelta, "ManifestDeltaResponse", none);

}  // namespace orvex::records
