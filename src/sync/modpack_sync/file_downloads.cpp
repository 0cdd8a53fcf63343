#include "sync/modpack_sync/file_downloads.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/error/try.hpp"
#include "base/platform/os_error.hpp"
#include "base/runtime/task.hpp"
#include "base/runtime/thread_pool.hpp"

namespace orvex::modpack_sync {

namespace fs = std::filesystem;

namespace {

using FileResult = std::expected<void, std::string>;

}  // namespace

FileResult download_file_task(const transfer::DownloadJob& job, runtime::SemaphorePermit permit,
                              const transfer::FetchContext& context, const paths::ResolvedDirs& staging_root,
                              const staging::StagingFolders& folders, const transfer::ProgressSender& progress,
                              transfer::FetchWorker* worker) {
  auto held = std::move(permit);
  fs::path destination = ORVEX_TRY(paths::transfer_safe_join(staging_root, job.path));
  if (folders.is_in_folder(destination, job.path)) {
    return transfer::fetch_file(context, job, transfer::Destination{std::move(destination), folders.folder_of(job.path)},
                                progress, worker);
  }
  const fs::path parent = destination.parent_path();
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return std::unexpected(fmt::format("Creation dossier {}: {}", parent.string(), platform::os_error_text(ec)));
  return transfer::fetch_file(context, job, transfer::Destination{std::move(destination)}, progress, worker);
}

namespace {

// The jobs of one kind (small or large files), handed out in job order to that kind's workers.
class JobCursor {
 public:
  JobCursor(const TransferJobs& jobs, bool large_files) : jobs_(jobs), large_files_(large_files) {}

  // The next job of this kind, unless a stop was asked for; none once every one is handed out.
  std::optional<std::size_t> next(const std::stop_token& stop) {
    std::lock_guard lock(mutex_);
    skip_other_kind();
    if (at_ == jobs_.size() || stop.stop_requested()) return std::nullopt;
    return at_++;
  }
  // The first job of this kind never handed out.
  std::optional<std::size_t> first_left() {
    std::lock_guard lock(mutex_);
    skip_other_kind();
    return at_ == jobs_.size() ? std::nullopt : std::optional(at_);
  }
  std::size_t count() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < jobs_.size(); ++i) n += is_mine(i) ? 1 : 0;
    return n;
  }

 private:
  bool is_mine(std::size_t i) const { return (jobs_.size_of(i) >= kLargeFileThreshold) == large_files_; }
  void skip_other_kind() {
    while (at_ < jobs_.size() && !is_mine(at_)) ++at_;
  }

  const TransferJobs& jobs_;
  const bool large_files_;
  std::mutex mutex_;
  std::size_t at_ = 0;
};

// The failures by job index. Only failures are kept.
class Failures {
 public:
  void note(std::size_t index, std::string text) {
    std::lock_guard lock(mutex_);
    by_index_.emplace(index, std::move(text));
  }
  std::map<std::size_t, std::string> take() {
    std::lock_guard lock(mutex_);
    return std::move(by_index_);
  }

 private:
  std::mutex mutex_;
  std::map<std::size_t, std::string> by_index_;
};

}  // namespace

std::expected<void, std::string> run_file_downloads(TransferJobs jobs, runtime::Semaphore& small,
                                                    runtime::Semaphore& large, const transfer::FetchContext& context,
                                                    const paths::ResolvedRoot& staging_root,
                                                    const transfer::ProgressSender& progress) {
  // The staging folders, each resolved once for every file put in it, and made and opened once
  // before any download starts.
  const paths::ResolvedDirs staging_dirs(staging_root);
  staging::StagingFolders folders(staging_root.canonical().value_or(fs::path()), staging::StagingFolders::Missing::make);
  if (staging_root.canonical()) {
    jobs.for_each([&](std::string path, std::uint64_t, std::string_view) { folders.add_folder_of(path); });
  }
  Failures failures;

  // As many workers of a kind as its semaphore has permits (fewer when there are fewer files): each
  // fetches one file after another, holding a permit for each, and keeps its digest, its write block
  // and, through the client's pool, its connection from one file to the next. Waiting jobs hold no
  // thread, and each job is made only when a worker takes it.
  std::vector<runtime::TaskHandle<void>> workers;
  auto start_kind = [&](runtime::Semaphore& semaphore, JobCursor& cursor) {
    const std::size_t files = cursor.count();
    const std::size_t count = files == 0 ? 0 : std::clamp<std::size_t>(semaphore.available(), 1, files);
    for (std::size_t w = 0; w < count; ++w) {
      workers.push_back(runtime::spawn([&] {
        transfer::FetchWorker worker;
        while (const std::optional<std::size_t> i = cursor.next(context.stop)) {
          runtime::SemaphorePermit permit = semaphore.acquire();
          FileResult result;
          try {
            const transfer::DownloadJob job = jobs.take(*i);
            result = download_file_task(job, std::move(permit), context, staging_dirs, folders, progress, &worker);
          } catch (...) {
            result = std::unexpected(
                fmt::format("Panic dans la tache: {}", runtime::detail::panic_text(std::current_exception())));
          }
          if (!result) failures.note(*i, std::move(result.error()));
        }
      }));
    }
  };
  JobCursor small_jobs(jobs, false);
  JobCursor large_jobs(jobs, true);
  // Every worker started is waited for, whatever happens to the others: they all refer to this frame.
  std::optional<std::string> worker_failure;
  try {
    start_kind(small, small_jobs);
    start_kind(large, large_jobs);
  } catch (...) {
    worker_failure = runtime::detail::panic_text(std::current_exception());
  }
  for (auto& worker : workers) {
    if (auto ended = worker.join(); !ended && !worker_failure) worker_failure = std::move(ended.error());
  }

  // A job no worker took: stopped, or every worker of its kind gone.
  std::optional<std::size_t> first_unstarted = small_jobs.first_left();
  if (auto large_left = large_jobs.first_left(); large_left && (!first_unstarted || *large_left < *first_unstarted)) {
    first_unstarted = large_left;
  }
  auto failed = failures.take();
  const auto first_failed = failed.empty() ? std::nullopt : std::optional(failed.begin()->first);
  if (first_unstarted && (!first_failed || *first_unstarted < *first_failed)) {
    if (worker_failure) return std::unexpected(fmt::format("Panic dans la tache: {}", *worker_failure));
    return std::unexpected(std::string("transfer stopped"));
  }
  if (first_failed) return std::unexpected(std::move(failed.begin()->second));
  return {};
}

}  // namespace orvex::modpack_sync
