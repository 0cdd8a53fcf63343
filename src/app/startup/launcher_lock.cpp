/*
 * Converts the lock record to file text and back, both ways driven by the ORVEX_RECORD field
 * table.
 */
#include "app/startup/launcher_lock.hpp"

namespace orvex::records {

std::expected<LauncherLock, std::string> parse_launcher_lock(std::string_view text) {
  return read_from_text<LauncherLock>(text);
}

std::string serialize_launcher_lock(const LauncherLock& lock) {
  std::string out = to_compact(lock);
  out += '\n';
  return out;
}

}  // namespace orvex::records
