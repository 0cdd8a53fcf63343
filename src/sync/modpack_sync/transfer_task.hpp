// The download phase of one sync: the delta bundle first when the install records a version, then
// one file task per job the bundle did not serve. Both go through one transfer client. The result
// is the first failure in job order, once every file task has ended.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "net/http/test_settings_ref.hpp"
#include "net/transfer/download_job.hpp"
#include "net/transfer/file_download.hpp"
#include "sync/modpack_sync/bundle_download.hpp"
#include "sync/modpack_sync/file_downloads.hpp"
#include "sync/modpack_sync/transfer_jobs.hpp"

namespace orvex::modpack_sync {

inline constexpr std::uint64_t kBundleCap = 536'870'912;

struct TransferSettings {
  http::TestSettingsRef http_test;            // tests only
  transfer::Pause pause;                        // empty: real sleeps
  std::stop_token stop;                         // ends the whole transfer soon, requests and pauses included
  std::uint64_t bundle_cap = kBundleCap;        // compressed bytes, announced or streamed
};

struct TransferInput {
  TransferJobs jobs;
  std::string base_url;
  std::string platform;
  std::filesystem::path staging_dir;
  std::optional<std::string> from_version;
  transfer::ProgressSender progress;
};

std::expected<void, std::string> run_transfer_task(TransferInput input, const TransferSettings& settings);

}  // namespace orvex::modpack_sync
