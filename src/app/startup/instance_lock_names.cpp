/*
 * Compares executable names in one normal form, letting only the process side be a cut-off prefix.
 */
#include "app/startup/instance_lock_names.hpp"

#include "base/text/ascii.hpp"

namespace orvex::startup {

std::string normalize_exe_name(std::string_view name) {
  std::string out = text::ascii_lower(name);
  if (out.size() >= 4 && out.ends_with(".exe")) out.resize(out.size() - 4);
  return out;
}

bool same_executable_name(std::string_view process_name, std::string_view lock_name) {
  const std::string process = normalize_exe_name(process_name);
  const std::string lock = normalize_exe_name(lock_name);
  if (process == lock) return true;
  // "orvex-launcher-" (15 bytes) matches a lock naming "orvex-launcher-beta"; "orvex-launcher" (14
  // bytes) does not, being short enough to be complete.
  return process.size() >= kProcessNamePrefixLength && lock.starts_with(process);
}

}  // namespace orvex::startup
