#include "sync/modpack_sync/file_downloads.hpp"

#include <fmt/format.h>

#include <condition_variable>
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
                              const staging::StagingFolders& folders, const transfer::ProgressSender& progress) {
  auto held = std::move(permit);
  fs::path destination = ORVEX_TRY(paths::transfer_safe_join(staging_root, job.path));
  if (folders.is_in_folder(destination, job.path)) {
    return transfer::fetch_file(context, job, transfer::Destination{std::move(destination), folders.folder_of(job.path)},
                                progress);
  }
  const fs::path parent = destination.parent_path();
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return std::unexpected(fmt::format("Creation dossier {}: {}", parent.string(), platform::os_error_text(ec)));
  return transfer::fetch_file(context, job, destination, progress);
}

namespace {

// What the feeders and the file tasks share: the failures by job index, and the count of tasks
// still running, which the caller waits to see at zero.
class FileTasks {
 public:
  void started() {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  void finished(std::size_t index, FileResult result) {
    {
      std::lock_guard lock(mutex_);
      if (!result) failures_.emplace(index, std::move(result.error()));
      --running_;
    }
    idle_.notify_all();
  }
  // Waits for every started task; then the failures, by job index.
  std::map<std::size_t, std::string> wait_all() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return running_ == 0; });
    return std::move(failures_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
  std::map<std::size_t, std::string> failures_;
};

}  // namespace

std::expected<void, std::string> run_file_downloads(TransferJobs jobs, runtime::Semaphore& small,
                                                    runtime::Semaphore& large, const transfer::FetchContext& context,
                                                    const paths::ResolvedRoot& staging_root,
                                                    const transfer::ProgressSender& progress) {
  auto shared_jobs = std::make_shared<TransferJobs>(std::move(jobs));
  auto tasks = std::make_shared<FileTasks>();
  // The staging folders, each resolved once for every file the tasks put in it, and made and
  // opened once before any task starts.
  auto staging_dirs = std::make_shared<const paths::ResolvedDirs>(staging_root);
  auto folders = std::make_shared<staging::StagingFolders>(staging_root.canonical().value_or(fs::path()),
                                                           staging::StagingFolders::Missing::make);
  if (staging_root.canonical()) {
    shared_jobs->for_each([&](std::string path, std::uint64_t, std::string_view) { folders->add_folder_of(path); });
  }

  // One feeder per semaphore walks its jobs in job order and starts each once it holds a permit.
  // It answers the first of its jobs it did not start, if any.
  auto feeder = [&](runtime::Semaphore& semaphore, bool large_files) {
    return runtime::spawn([&semaphore, large_files, shared_jobs, tasks, context, staging_dirs, folders,
                           progress]() -> std::optional<std::size_t> {
      for (std::size_t i = 0; i < shared_jobs->size(); ++i) {
        if ((shared_jobs->size_of(i) >= kLargeFileThreshold) != large_files) continue;
        runtime::SemaphorePermit permit = semaphore.acquire();
        if (context.stop.stop_requested()) return i;
        tasks->started();
        auto task = [i, shared_jobs, tasks, permit = std::move(permit), context, staging_dirs, folders,
                     progress]() mutable {
          FileResult result;
          try {
            const transfer::DownloadJob job = shared_jobs->take(i);
            result = download_file_task(job, std::move(permit), context, *staging_dirs, *folders, progress);
          } catch (...) {
            result = std::unexpected(
                fmt::format("Panic dans la tache: {}", runtime::detail::panic_text(std::current_exception())));
          }
          tasks->finished(i, std::move(result));
        };
        try {
          runtime::task_pool().spawn_detached(std::move(task));
        } catch (...) {
          tasks->finished(i, std::unexpected(std::string("transfer stopped")));
          throw;
        }
      }
      return std::nullopt;
    });
  };
  auto small_feeder = feeder(small, false);
  auto large_feeder = feeder(large, true);

  // The first job of a kind in job order: where a failed feeder's jobs count as lost.
  auto first_of_kind = [&](bool large_files) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < shared_jobs->size(); ++i) {
      if ((shared_jobs->size_of(i) >= kLargeFileThreshold) == large_files) return i;
    }
    return std::nullopt;
  };
  std::optional<std::string> feeder_failure;
  std::optional<std::size_t> first_unstarted;
  auto note_unstarted = [&](std::optional<std::size_t> index) {
    if (index && (!first_unstarted || *index < *first_unstarted)) first_unstarted = index;
  };
  for (auto [handle, large_files] : {std::pair{&small_feeder, false}, std::pair{&large_feeder, true}}) {
    auto unstarted = handle->join();
    if (!unstarted) {
      feeder_failure = std::move(unstarted.error());
      note_unstarted(first_of_kind(large_files));
    } else {
      note_unstarted(*unstarted);
    }
  }
  auto failures = tasks->wait_all();
  const auto first_failed = failures.empty() ? std::nullopt : std::optional(failures.begin()->first);
  if (first_unstarted && (!first_failed || *first_unstarted < *first_failed)) {
    if (feeder_failure) return std::unexpected(fmt::format("Panic dans la tache: {}", *feeder_failure));
    return std::unexpected(std::string("transfer stopped"));
  }
  if (first_failed) return std::unexpected(std::move(failures.begin()->second));
  return {};
}

}  // namespace orvex::modpack_sync
