// The download phase of one sync: the delta bundle first when the install records a version, then
// one file task per job the bundle did not serve, at most 24 small files (under 256 KiB) and 8
// large ones in progress at once. The result is the first failure in job order, once every file
// task has ended.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "base/runtime/semaphore.hpp"
#include "net/http/test_settings.hpp"
#include "net/transfer/download_job.hpp"
#include "net/transfer/file_download.hpp"
#include "sync/bundle/bundle_outcome.hpp"
#include "sync/paths/path_guards.hpp"

namespace orvex::modpack_sync {

inline constexpr std::uint64_t kBundleCap = 536'870'912;
inline constexpr std::uint64_t kLargeFileThreshold = 262'144;
inline constexpr std::size_t kSmallFilePermits = 24;
inline constexpr std::size_t kLargeFilePermits = 8;

struct TransferSettings {
  std::optional<http::TestSettings> http_test;  // tests only
  transfer::Pause pause;                        // empty: real sleeps
  std::stop_token stop;                         // ends the whole transfer soon, requests and pauses included
};

struct TransferInput {
  std::vector<transfer::DownloadJob> jobs;
  std::string base_url;
  std::string platform;
  std::filesystem::path staging_dir;
  std::optional<std::string> from_version;
  transfer::ProgressSender progress;
};

std::expected<void, std::string> run_transfer_task(TransferInput input, const TransferSettings& settings);

// The bundle phase alone: what it served, or none when it fell back (every fall-back is logged).
std::optional<bundle::BundleOutcome> fetch_bundle(const TransferInput& input, const TransferSettings& settings);

// Drops, keeping the order of the rest, every job whose path the bundle served.
void retain_unserved_jobs(std::vector<transfer::DownloadJob>& jobs, const std::set<std::string>& served_paths);

// One file into the staging root: the join, its folder, then the download. Holds `permit` to the end.
std::expected<void, std::string> download_file_task(const transfer::DownloadJob& job, runtime::SemaphorePermit permit,
                                                    const transfer::FetchContext& context,
                                                    const paths::ResolvedRoot& staging_root,
                                                    const transfer::ProgressSender& progress);

// Every job as a file task, each started only once it holds a permit of its size's semaphore (one
// feeder per semaphore, in job order), so waiting jobs hold no thread. Answers each task's result
// in job order once all have ended.
std::vector<std::expected<void, std::string>> run_file_downloads(std::vector<transfer::DownloadJob> jobs,
                                                                 runtime::Semaphore& small, runtime::Semaphore& large,
                                                                 const transfer::FetchContext& context,
                                                                 const paths::ResolvedRoot& staging_root,
                                                                 const transfer::ProgressSender& progress);

}  // namespace orvex::modpack_sync
