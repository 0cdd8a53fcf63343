// The `verify_modpack` command's request and the verification's answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/records/record.hpp"
#include "sync/manifest/manifest.hpp"

namespace orvex::records {

// Read on the command-argument path only.
struct VerifyRequest {
  ModpackManifest manifest;
  std::optional<std::string> manifestRaw;  // the signature check's input; the verification refuses none
  std::string installPath;
  std::string platform;  // as detect_platform reports it, e.g. "windows-x64"
};
ORVEX_RECORD(VerifyRequest, "VerifyRequest",
             field("manifest", &VerifyRequest::manifest, required),
             field("manifestRaw", &VerifyRequest::manifestRaw, optional),
             field("installPath", &VerifyRequest::installPath, required),
             field("platform", &VerifyRequest::platform, required))

// Written compact, never read back.
struct VerificationResult {
  bool valid = false;
  std::vector<std::string> missing;
  std::vector<std::string> corrupted;
  std::vector<std::string> stale;
  std::string checkedAt;  // RFC 3339, offset form
};
ORVEX_RECORD(VerificationResult, "VerificationResult",
             field("valid", &VerificationResult::valid, required),
             field("missing", &VerificationResult::missing, required),
             field("corrupted", &VerificationResult::corrupted, required),
             field("stale", &VerificationResult::stale, required),
             field("checkedAt", &VerificationResult::checkedAt, required))

}  // namespace orvex::records
