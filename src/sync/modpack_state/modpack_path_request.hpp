// The `resolve_modpack_install_path` command's request. Read on the command-argument path only.
#pragma once

#include <string>

#include "base/records/record.hpp"

namespace orvex::records {

struct ModpackPathRequest {
  std::string preferredPath;
  std::string manifestId;
  std::string version;
};
ORVEX_RECORD(ModpackPathRequest, "ModpackPathRequest",
             field("preferredPath", &ModpackPathRequest::preferredPath, required),
             field("manifestId", &ModpackPathRequest::manifestId, required),
             field("version", &ModpackPathRequest::version, required))

}  // namespace orvex::records
