// The answers of the self-update commands (`check_for_update`, `install_update_and_restart`).
// Written compact, never read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/records/record.hpp"

namespace orvex::records {

// The page tells "no update" by the missing keys: version, notes and url are never written as null.
struct UpdateCheckResult {
  bool available = false;
  std::optional<std::string> version;
  std::optional<std::string> notes;
  std::optional<std::string> url;
  std::uint64_t size = 0;
  bool critical = false;
};
ORVEX_RECORD(UpdateCheckResult, "UpdateCheckResult",
             field("available", &UpdateCheckResult::available, required),
             field("version", &UpdateCheckResult::version, optional_left_out),
             field("notes", &UpdateCheckResult::notes, optional_left_out),
             field("url", &UpdateCheckResult::url, optional_left_out),
             field("size", &UpdateCheckResult::size, required),
             field("critical", &UpdateCheckResult::critical, required))

struct UpdateInstallResult {
  bool success = false;
  std::string message;
  std::optional<std::string> version;
};
ORVEX_RECORD(UpdateInstallResult, "UpdateInstallResult",
             field("success", &UpdateInstallResult::success, required),
             field("message", &UpdateInstallResult::message, required),
             field("version", &UpdateInstallResult::version, optional))

}  // namespace orvex::records
