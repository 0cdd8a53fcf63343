// Hashing a verification's files on short-lived worker threads (at most 8, runtime::parallel_chunks),
// which take the files one at a time, largest first, from one shared queue.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sync/verify/hash_job.hpp"
#include "sync/verify/verify_progress.hpp"

namespace orvex::verify {

inline constexpr std::size_t kMaxHashWorkers = 8;

// min(processors, jobs, 8); 1 when the processor count is unknown.
std::size_t hash_worker_count(std::size_t jobs, std::optional<std::size_t> processors);

// ceiling(jobs / workers): the size of every chunk but the last.
std::size_t hash_chunk_size(std::size_t jobs, std::optional<std::size_t> processors);

// The jobs of one chunk, in order: the rel of every file whose digest differs from the expected
// text, or the first open/read error (the chunk's remaining jobs are then left alone).
std::expected<std::vector<std::string>, std::string> hash_chunk_worker(std::span<const HashJob> jobs,
                                                                       std::atomic<std::uint64_t>& counter);

struct HashThreadHooks {
  // Called on each hashing thread as it starts, with its index and the job count of its share.
  std::function<void(std::size_t chunk, std::size_t jobs)> on_chunk_start;
};

// One thread per share of `chunk_size` jobs (the share only counts threads: every thread takes the
// next file from the common queue until none is left). While they run, and only when `progress` is
// set, the calling thread reports (min(counter, total), total) every 100 ms. Once every thread has
// ended, the first failure in job order is the answer (a thread that fails on starting fails at the
// first job of its share); otherwise the differing rels, in job order. Files after a known failure
// are not hashed.
std::expected<std::vector<std::string>, std::string> hash_files_parallel(std::span<const HashJob> jobs,
                                                                         std::size_t chunk_size,
                                                                         std::atomic<std::uint64_t>& counter,
                                                                         std::uint64_t total,
                                                                         const VerifyProgress& progress,
                                                                         const HashThreadHooks& hooks = {});

}  // namespace orvex::verify
