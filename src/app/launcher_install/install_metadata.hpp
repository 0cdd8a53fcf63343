// How and when the launcher was installed, as kept in `.orvex-install.json`.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/records/record.hpp"

namespace orvex::records {

struct InstallMetadata {
  std::string install_type;  // "msi" or "portable"
  std::string install_date;  // RFC 3339, offset form; read back as plain text
  std::string version;
};
ORVEX_RECORD(InstallMetadata, "InstallMetadata",
             field("install_type", &InstallMetadata::install_type, required),
             field("install_date", &InstallMetadata::install_date, required),
             field("version", &InstallMetadata::version, required))

// The whole file's text; other keys are skipped.
std::expected<InstallMetadata, std::string> parse_install_metadata(std::string_view text);
// The file's bytes: the pretty form, no final line feed.
std::string serialize_install_metadata(const InstallMetadata& metadata);

}  // namespace orvex::records
