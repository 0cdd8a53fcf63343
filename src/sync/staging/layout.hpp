// Where a sync keeps its staged downloads and the previous versions of the files it replaces, both
// inside the install root.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace orvex::staging {

inline constexpr std::string_view kStagingDirName = ".orvex-staging";
inline constexpr std::string_view kTransactionBackupDirName = ".orvex-transaction-backup";

// The name of one sync's (or one apply's) own folder: the UTC time as "%Y%m%d-%H%M%S-%f", the last
// field being the nanoseconds within the second on nine digits, so two runs a moment apart differ.
std::string stamp_name(std::chrono::system_clock::time_point when);

}  // namespace orvex::staging
