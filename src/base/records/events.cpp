/*
 * Writes event payloads as compact JSON, appended after whatever the caller's string already
 * holds.
 */
#include "base/records/events.hpp"

namespace orvex::records {

void serialize_download_progress(const DownloadProgress& progress, std::string& out) { append_compact(out, progress); }

void serialize_launcher_error(const LauncherErrorPayload& payload, std::string& out) { append_compact(out, payload); }

}  // namespace orvex::records
