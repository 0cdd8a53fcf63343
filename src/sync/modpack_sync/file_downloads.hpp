// The per-file phase of a sync: one download task per job the bundle did not serve, at most 24 small
// files (under 256 KiB) and 8 large ones in progress at once, each into its place in staging.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/runtime/semaphore.hpp"
#include "net/transfer/download_job.hpp"
#include "net/transfer/file_download.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/paths/resolved_dirs.hpp"
#include "sync/modpack_sync/transfer_jobs.hpp"
#include "sync/staging/staging_folders.hpp"

namespace orvex::modpack_sync {

inline constexpr std::uint64_t kLargeFileThreshold = 262'144;
inline constexpr std::size_t kSmallFilePermits = 24;
inline constexpr std::size_t kLargeFilePermits = 8;

// One file into the staging root: the join, its folder, then the download. Holds `permit` to the end.
// A folder `folders` holds (made before the downloads) is taken by its descriptor; any other is made
// here, and the file's steps take its whole path. `worker` is what the caller keeps for its next file.
std::expected<void, std::string> download_file_task(const transfer::DownloadJob& job, runtime::SemaphorePermit permit,
                                                    const transfer::FetchContext& context,
                                                    const paths::ResolvedDirs& staging_root,
                                                    const staging::StagingFolders& folders,
                                                    const transfer::ProgressSender& progress,
                                                    transfer::FetchWorker* worker = nullptr);

// Every job fetched by a worker of its size's kind, as many workers as the kind's semaphore has
// permits, each taking the next job of its kind in job order and holding a permit while it fetches
// it; waiting jobs hold no thread and no job is made before its turn. Once every worker has ended,
// answers the first failure in job order: a file's own text, or for a job never started "transfer
// stopped" (a worker's panic text when a worker failed). Only failures are kept, so the memory does
// not grow with the number of files.
std::expected<void, std::string> run_file_downloads(TransferJobs jobs, runtime::Semaphore& small,
                                                    runtime::Semaphore& large, const transfer::FetchContext& context,
                                                    const paths::ResolvedRoot& staging_root,
                                                    const transfer::ProgressSender& progress);

}  // namespace orvex::modpack_sync
