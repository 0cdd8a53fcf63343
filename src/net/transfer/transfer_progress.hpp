// One item of a sync's progress channel: how far one planned file has got. Sent by the file
// downloads (bytes written so far in the current attempt) and by the bundle extraction (once per
// served file, with its full size); the sync body turns them into `download_progress` events.
#pragma once

#include <cstdint>
#include <string>

#include "base/records/record.hpp"

namespace orvex::records {

struct TransferProgress {
  std::string file;         // the job's path, "/" separators
  std::uint64_t bytes = 0;  // restarts at 0 with each attempt

  bool operator==(const TransferProgress&) const = default;
};
ORVEX_RECORD(TransferProgress, "TransferProgress",
             field("file", &TransferProgress::file, required),
             field("bytes", &TransferProgress::bytes, required))

}  // namespace orvex::records
