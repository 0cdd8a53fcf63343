// The `get_install_location` command's answer. Written compact, never read back.
#pragma once

#include <string>

#include "base/records/record.hpp"

namespace orvex::records {

// The strings start empty and the flag false, so a record that is filled only in part can still be
// written.
struct InstallLocationInfo {
  std::string installType;
  // Empty when the executable's path is unknown or has no parent folder.
  std::string installDir;
  std::string binaryPath;
  bool isStandardLocation = false;
  std::string version;
  // Copied from the install record as text, or "unknown" when no valid record is found.
  std::string installDate;
};
// The quoted names are the keys the page reads, so renaming one changes the answer's format.
ORVEX_RECORD(InstallLocationInfo, "InstallLocationInfo",
             field("installType", &InstallLocationInfo::installType, required),
             field("installDir", &InstallLocationInfo::installDir, required),
             field("binaryPath", &InstallLocationInfo::binaryPath, required),
             field("isStandardLocation", &InstallLocationInfo::isStandardLocation, required),
             field("version", &InstallLocationInfo::version, required),
             field("installDate", &InstallLocationInfo::installDate, required))

}  // namespace orvex::records
