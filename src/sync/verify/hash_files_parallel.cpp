#include "sync/verify/hash_files_parallel.hpp"

#include <algorithm>
#include <chrono>

#include "base/error/try.hpp"
#include "base/hashing/file_sha256.hpp"
#include "base/runtime/parallel_chunks.hpp"

namespace orvex::verify {

namespace {

constexpr std::chrono::milliseconds kProgressPoll{100};
constexpr const char* kPanicText = "Panic pendant le hachage parallèle de vérification.";

// How one chunk ended.
struct ChunkOutcome {
  enum class Kind { pending, ok, error, panic } kind = Kind::pending;
  std::vector<std::string> differing;
  std::string error;
};

}  // namespace

std::size_t hash_worker_count(std::size_t jobs, std::optional<std::size_t> processors) {
  if (!processors) return 1;
  return std::min({*processors, jobs, kMaxHashWorkers});
}

std::size_t hash_chunk_size(std::size_t jobs, std::optional<std::size_t> processors) {
  const std::size_t workers = std::max<std::size_t>(1, hash_worker_count(jobs, processors));
  return (jobs + workers - 1) / workers;
}

std::expected<std::vector<std::string>, std::string> hash_chunk_worker(std::span<const HashJob> jobs,
                                                                       std::atomic<std::uint64_t>& counter) {
  std::vector<std::string> differing;
  for (const HashJob& job : jobs) {
    const auto digest = ORVEX_TRY(hashing::file_sha256_hex(job.absolute, &counter));
    if (digest != job.expected_sha256) differing.push_back(job.rel);
  }
  return differing;
}

std::expected<std::vector<std::string>, std::string> hash_files_parallel(std::span<const HashJob> jobs,
                                                                         std::size_t chunk_size,
                                                                         std::atomic<std::uint64_t>& counter,
                                                                         std::uint64_t total,
                                                                         const VerifyProgress& progress,
                                                                         const HashThreadHooks& hooks) {
  if (jobs.empty()) return std::vector<std::string>{};
  chunk_size = std::max<std::size_t>(1, chunk_size);
  const std::size_t chunks = (jobs.size() + chunk_size - 1) / chunk_size;

  // Each chunk keeps its own outcome, so that the answer is the first failure in chunk order
  // whichever thread ends first. The calling thread only watches: it reports progress when asked to.
  std::vector<ChunkOutcome> outcomes(chunks);
  runtime::ChunkWatch watch{[] {}, kProgressPoll};
  if (progress) watch.poll = [&] { progress(std::min(counter.load(std::memory_order_relaxed), total), total); };
  runtime::parallel_chunks(
      chunks,
      [&](std::size_t i) {
        const std::span<const HashJob> chunk =
            jobs.subspan(i * chunk_size, std::min(chunk_size, jobs.size() - i * chunk_size));
        ChunkOutcome& outcome = outcomes[i];
        try {
          if (hooks.on_chunk_start) hooks.on_chunk_start(i, chunk.size());
          auto result = hash_chunk_worker(chunk, counter);
          if (result) {
            outcome.differing = std::move(*result);
            outcome.kind = ChunkOutcome::Kind::ok;
          } else {
            outcome.error = std::move(result.error());
            outcome.kind = ChunkOutcome::Kind::error;
          }
        } catch (...) {
          outcome.kind = ChunkOutcome::Kind::panic;
        }
      },
      watch);

  std::vector<std::string> differing;
  for (ChunkOutcome& outcome : outcomes) {
    switch (outcome.kind) {
      case ChunkOutcome::Kind::ok:
        differing.insert(differing.end(), std::make_move_iterator(outcome.differing.begin()),
                         std::make_move_iterator(outcome.differing.end()));
        break;
      case ChunkOutcome::Kind::error:
        return std::unexpected(std::move(outcome.error));
      case ChunkOutcome::Kind::panic:
      case ChunkOutcome::Kind::pending:
        return std::unexpected(std::string(kPanicText));
    }
  }
  return differing;
}

}  // namespace orvex::verify
