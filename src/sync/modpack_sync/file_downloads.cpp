#include "sync/modpack_sync/file_downloads.hpp"

#include <fmt/format.h>

#include <memory>
#include <utility>

#include "base/error/try.hpp"
#include "base/platform/os_error.hpp"
#include "base/runtime/thread_pool.hpp"

namespace orvex::modpack_sync {

namespace fs = std::filesystem;

namespace {

using FileResult = std::expected<void, std::string>;

}  // namespace

FileResult download_file_task(const transfer::DownloadJob& job, runtime::SemaphorePermit permit,
                              const transfer::FetchContext& context, const paths::ResolvedRoot& staging_root,
                              const transfer::ProgressSender& progress) {
  auto held = std::move(permit);
  const fs::path destination = ORVEX_TRY(paths::transfer_safe_join(staging_root, job.path));
  const fs::path parent = destination.parent_path();
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return std::unexpected(fmt::format("Creation dossier {}: {}", parent.string(), platform::os_error_text(ec)));
  return transfer::fetch_file(context, job, destination, progress);
}

std::vector<FileResult> run_file_downloads(std::vector<transfer::DownloadJob> jobs, runtime::Semaphore& small,
                                           runtime::Semaphore& large, const transfer::FetchContext& context,
                                           const paths::ResolvedRoot& staging_root,
                                           const transfer::ProgressSender& progress) {
  using Handles = std::vector<std::pair<std::size_t, runtime::TaskHandle<FileResult>>>;
  auto shared_jobs = std::make_shared<const std::vector<transfer::DownloadJob>>(std::move(jobs));

  // One feeder per semaphore walks its jobs in job order and starts each once it holds a permit.
  auto feeder = [&](runtime::Semaphore& semaphore, bool large_files) {
    return runtime::spawn([&semaphore, large_files, shared_jobs, context, staging_root, progress]() {
      Handles started;
      for (std::size_t i = 0; i < shared_jobs->size(); ++i) {
        const auto& job = (*shared_jobs)[i];
        if ((job.size >= kLargeFileThreshold) != large_files) continue;
        runtime::SemaphorePermit permit = semaphore.acquire();
        if (context.stop.stop_requested()) break;
        started.emplace_back(i, runtime::spawn([job, permit = std::move(permit), context, staging_root,
                                                progress]() mutable {
                               return download_file_task(job, std::move(permit), context, staging_root, progress);
                             }));
      }
      return started;
    });
  };
  auto small_feeder = feeder(small, false);
  auto large_feeder = feeder(large, true);

  std::vector<std::optional<FileResult>> results(shared_jobs->size());
  std::optional<std::string> feeder_failure;
  for (auto* handle : {&small_feeder, &large_feeder}) {
    auto started = handle->join();
    if (!started) {
      feeder_failure = std::move(started.error());
      continue;
    }
    for (auto& [index, task] : *started) {
      auto outcome = task.join();
      if (!outcome) {
        results[index] = std::unexpected(fmt::format("Panic dans la tache: {}", outcome.error()));
      } else {
        results[index] = std::move(*outcome);
      }
    }
  }
  std::vector<FileResult> ordered;
  ordered.reserve(results.size());
  for (auto& result : results) {
    if (result) {
      ordered.push_back(std::move(*result));
    } else if (feeder_failure) {
      ordered.push_back(std::unexpected(fmt::format("Panic dans la tache: {}", *feeder_failure)));
    } else {
      ordered.push_back(std::unexpected(std::string("transfer stopped")));
    }
  }
  return ordered;
}

}  // namespace orvex::modpack_sync
