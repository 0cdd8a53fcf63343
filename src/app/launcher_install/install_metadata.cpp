/*
 * Converts the install record to and from its file text through the shared record helpers, with
 * unreadable text giving an error.
 */
#include "app/launcher_install/install_metadata.hpp"

namespace orvex::records {

std::expected<InstallMetadata, std::string> parse_install_metadata(std::string_view text) {
  return read_from_text<InstallMetadata>(text);
}

std::string serialize_install_metadata(const InstallMetadata& metadata) { return to_pretty(metadata); }

}  // namespace orvex::records
