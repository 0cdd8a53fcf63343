#include "sync/verify/hash_files_parallel.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>

#include "base/error/try.hpp"
#include "base/hashing/file_sha256.hpp"
#include "base/runtime/parallel_chunks.hpp"

namespace orvex::verify {

namespace {

constexpr std::chrono::milliseconds kProgressPoll{100};
constexpr const char* kPanicText = "Panic pendant le hachage parallèle de vérification.";
constexpr std::size_t kNoFailure = runtime::FirstFailure::none;

// How one job ended. Written by the one thread that took the job, read once every thread ended.
struct JobOutcome {
  enum class Kind : std::uint8_t { pending, same, differs, error, panic, skipped } kind = Kind::pending;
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
  hashing::FileHasher hasher;
  std::vector<std::string> differing;
  for (const HashJob& job : jobs) {
    const auto digest = ORVEX_TRY(hasher.hash_hex(job.absolute.c_str(), &counter));
    if (digest != job.expected_sha256) differing.emplace_back(job.rel);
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
  const std::size_t threads = (jobs.size() + chunk_size - 1) / chunk_size;

  // The threads take the files one at a time, largest first.
  auto queue = runtime::TakeQueue::heaviest_first(jobs.size(), [&](std::size_t i) { return jobs[i].size; });
  runtime::FirstFailure first_failure;
  std::vector<JobOutcome> outcomes(jobs.size());
  std::mutex errors_mutex;  // errors are few: their texts are kept aside, by job index
  std::vector<std::pair<std::size_t, std::string>> errors;
  // A thread that fails outside any one file (its start) counts as failing at the first job of the
  // share it was started for, so that the answer stays the first failure in job order.
  std::vector<std::size_t> thread_panic(threads, kNoFailure);

  runtime::ChunkWatch watch{[] {}, kProgressPoll};
  if (progress) watch.poll = [&] { progress(std::min(counter.load(std::memory_order_relaxed), total), total); };
  runtime::parallel_chunks(
      threads,
      [&](std::size_t t) {
        const std::size_t share_start = t * chunk_size;
        std::size_t taken = kNoFailure;
        try {
          if (hooks.on_chunk_start) hooks.on_chunk_start(t, std::min(chunk_size, jobs.size() - share_start));
          hashing::FileHasher hasher(hashing::kInstallHashBlock, hashing::Batching::on);
          // A few files at a time: the small ones among them go to the kernel together.
          std::array<std::size_t, hashing::kHashBatchFiles> batch{};
          std::array<hashing::BatchFile, hashing::kHashBatchFiles> files{};
          std::array<std::expected<std::string, std::string>, hashing::kHashBatchFiles> digests;
          for (;;) {
            std::size_t count = 0;
            while (count < batch.size()) {
              const std::optional<std::size_t> next = queue.take();
              if (!next) break;
              const std::size_t i = *next;
              if (first_failure.passed(i)) {
                outcomes[i].kind = JobOutcome::Kind::skipped;
                continue;
              }
              batch[count] = i;
              files[count++] = {jobs[i].absolute.c_str(), jobs[i].size};
              // A large file is the whole batch's worth of work alone.
              if (jobs[i].size >= hashing::kHashBatchFileMax) break;
            }
            if (count == 0) break;
            // A failure inside the batch is placed at its first job in job order.
            taken = *std::min_element(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(count));
            hasher.hash_hex_batch(std::span(files.data(), count), std::span(digests.data(), count), &counter);
            for (std::size_t k = 0; k < count; ++k) {
              const std::size_t i = batch[k];
              auto& digest = digests[k];
              if (!digest) {
                {
                  std::lock_guard lock(errors_mutex);
                  errors.emplace_back(i, std::move(digest.error()));
                }
                outcomes[i].kind = JobOutcome::Kind::error;
                first_failure.note(i);
              } else {
                outcomes[i].kind = *digest == jobs[i].expected_sha256 ? JobOutcome::Kind::same : JobOutcome::Kind::differs;
              }
            }
          }
        } catch (...) {
          const std::size_t at = taken == kNoFailure ? share_start : taken;
          if (taken != kNoFailure) outcomes[taken].kind = JobOutcome::Kind::panic;
          thread_panic[t] = at;
          first_failure.note(at);
        }
      },
      watch);

  const std::size_t panic_at = *std::min_element(thread_panic.begin(), thread_panic.end());
  std::vector<std::string> differing;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (i >= panic_at) return std::unexpected(std::string(kPanicText));
    switch (outcomes[i].kind) {
      case JobOutcome::Kind::same:
        break;
      case JobOutcome::Kind::differs:
        differing.emplace_back(jobs[i].rel);
        break;
      case JobOutcome::Kind::error:
        for (auto& [index, text] : errors) {
          if (index == i) return std::unexpected(std::move(text));
        }
        return std::unexpected(std::string(kPanicText));
      case JobOutcome::Kind::panic:
      case JobOutcome::Kind::pending:
      case JobOutcome::Kind::skipped:  // never before the first failure
        return std::unexpected(std::string(kPanicText));
    }
  }
  return differing;
}

}  // namespace orvex::verify
