/*
 * Appends one progress record, in compact form, to the caller's string.
 */
#include "net/transfer/transfer_progress.hpp"

namespace orvex::records {

void serialize_transfer_progress(const TransferProgress& progress, std::string& out) { append_compact(out, progress); }

}  // namespace orvex::records
