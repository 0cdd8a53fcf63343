// What a sync fetches: the version the install records, the backend's delta since it (fail-soft:
// any trouble only costs a log line), the planned files, and their download jobs.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "net/http/http_client.hpp"
#include "net/transfer/download_job.hpp"
#include "sync/manifest/manifest.hpp"
#include "sync/modpack_sync/manifest_delta.hpp"
#include "sync/verify/verify_records.hpp"

namespace orvex::modpack_sync {

// The install record's `version` as stored; none when the record is missing, unreadable or blank.
std::optional<std::string> read_install_manifest_version(const std::filesystem::path& install_root);

struct Delta {
  std::unordered_set<std::string> changed;  // added, then modified; "/" separators
  std::unordered_set<std::string> removed;
};

// The sets of a parsed reply; no `data` is an empty delta.
Delta delta_from_response(const records::ManifestDeltaResponse& response);

// origin(base_url) + "/api/manifest/delta?from=…&platform=…".
std::string delta_url(std::string_view base_url, std::string_view from_version, std::string_view platform);

// The delta GET. Redirects are followed only to the launcher's own https hosts, at most five, since
// the reply names files to delete. Never fails: every way but a delta is logged and answers none.
std::optional<Delta> request_delta(const http::HttpClient& client, std::string_view base_url,
                                   const std::optional<std::string>& from_version, std::string_view platform);

struct PlanInput {
  bool force_full = false;
  bool delta_updates = false;
  std::span<const records::ManifestFile> platform_files;
  const records::VerificationResult* report = nullptr;
  const std::optional<Delta>* delta = nullptr;
};

// For each platform file, in order, whether the plan takes it.
std::vector<bool> planned_mask(const PlanInput& input);

// Copies of the planned files, in platform-file order.
std::vector<records::ManifestFile> plan_downloads(const PlanInput& input);

// One job per planned file, or the refusal of the first file whose URL is not https on a trusted host.
std::expected<std::vector<transfer::DownloadJob>, std::string> resolve_download_jobs(
    const records::ModpackManifest& manifest, std::span<const records::ManifestFile> planned);

// The same answer without keeping the jobs: the refusal of the first such file, if any. The jobs are
// then made one at a time as the transfer reaches them (TransferJobs).
std::expected<void, std::string> check_download_urls(const records::ModpackManifest& manifest,
                                                     std::span<const records::ManifestFile> planned);

}  // namespace orvex::modpack_sync
