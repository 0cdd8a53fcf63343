// The launcher backend's update offer: GET /api/updates?platform=…. Read by the self-update and by
// the launch's own update check, so it lives below both. One whole reply body; keys we do not hold
// are skipped, a repeated record key is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/records/data_envelope.hpp"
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

// No `data` means no update is offered.
ORVEX_DATA_ENVELOPE(ServerUpdateResponse, ServerUpdate, "ServerUpdateResponse", none);

}  // namespace orvex::records
