/*
 * Sums the job sizes, runs the parallel hashing and brackets it with an opening and a closing
 * progress call.
 */
#include "sync/verify/hash_phase.hpp"

#include <atomic>
#include <cstdint>

#include "base/error/try.hpp"

namespace orvex::verify {

std::expected<std::vector<std::string>, std::string> hash_phase(std::span<const HashJob> jobs,
                                                                std::optional<std::size_t> processors,
                                                                const VerifyProgress& progress,
                                                                const HashThreadHooks& hooks) {
  std::uint64_t total = 0;
  for (const HashJob& job : jobs) total += job.size;
  if (progress) progress(0, total);
  std::vector<std::string> differing;
  if (!jobs.empty()) {
    std::atomic<std::uint64_t> counter{0};
    differing =
        ORVEX_TRY(hash_files_parallel(jobs, hash_chunk_size(jobs.size(), processors), counter, total, progress, hooks));
  }
  // Polling may stop before the last bytes are counted, and a file may have changed length since
  // its size was taken, so this reports total rather than the counter.
  if (progress) progress(total, total);
  return differing;
}

}  // namespace orvex::verify
