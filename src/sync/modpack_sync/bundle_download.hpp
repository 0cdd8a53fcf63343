// The bundle phase of a sync: one archive holding every planned file of a delta, asked of the
// launcher's own host, streamed under a cap into the staging folder and extracted there strictly.
// Whatever goes wrong is logged and the sync falls back to one download per file.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/http/http_client.hpp"
#include "net/transfer/download_job.hpp"
#include "sync/bundle/bundle_outcome.hpp"

namespace orvex::modpack_sync {

struct TransferInput;
struct TransferSettings;

// The transfer's one client, or why it could not be made.
using TransferClient = std::expected<std::shared_ptr<http::HttpClient>, std::string>;

// What the bundle served, or none when it fell back (every fall-back is logged).
std::optional<bundle::BundleOutcome> fetch_bundle(const TransferInput& input, const TransferSettings& settings,
                                                  const TransferClient& client);

// Drops, keeping the order of the rest, every job whose path the bundle served.
void retain_unserved_jobs(std::vector<transfer::DownloadJob>& jobs, const std::set<std::string>& served_paths);

}  // namespace orvex::modpack_sync
