#include "sync/verify/hash_files_parallel.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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

// What the threads of one run share.
struct HashRun {
  HashRun(std::span<const HashJob> jobs, std::size_t threads, std::atomic<std::uint64_t>& counter)
      : jobs(jobs),
        counter(counter),
        // The threads take the files one at a time, largest first.
        queue(runtime::TakeQueue::heaviest_first(jobs.size(), [jobs](std::size_t i) { return jobs[i].size; })),
        outcomes(jobs.size()),
        thread_panic(threads, kNoFailure) {}

  std::span<const HashJob> jobs;
  std::atomic<std::uint64_t>& counter;
  runtime::TakeQueue queue;
  runtime::FirstFailure first_failure;
  std::vector<JobOutcome> outcomes;
  std::mutex errors_mutex;  // errors are few: their texts are kept aside, by job index
  std::vector<std::pair<std::size_t, std::string>> errors;
  // A thread that fails outside any one file (its start) counts as failing at the first job of the
  // share it was started for, so that the answer stays the first failure in job order.
  std::vector<std::size_t> thread_panic;
};

// One thread's hashing: a few files taken at a time, hashed together (the small ones among them go
// to the kernel in one batch), and how each ended written down, until the queue is empty.
class HashWorker {
 public:
  // `taken` is the lowest job of the batch in hand, where a failure inside it is placed.
  HashWorker(HashRun& run, std::size_t& taken)
      : run_(run), taken_(taken), hasher_(hashing::kInstallHashBlock, hashing::Batching::on) {}

  void run() {
    for (;;) {
      const std::size_t count = take_batch();
      if (count == 0) return;
      hash_batch(count);
      record_batch(count);
    }
  }

 private:
  // The next files from the queue, those after a failure already seen passed over.
  std::size_t take_batch() {
    std::size_t count = 0;
    while (count < batch_.size()) {
      const std::optional<std::size_t> next = run_.queue.take();
      if (!next) break;
      const std::size_t i = *next;
      if (run_.first_failure.passed(i)) {
        run_.outcomes[i].kind = JobOutcome::Kind::skipped;
        continue;
      }
      batch_[count] = i;
      files_[count++] = {run_.jobs[i].absolute.c_str(), run_.jobs[i].size};
      // A large file is the whole batch's worth of work alone.
      if (run_.jobs[i].size >= hashing::kHashBatchFileMax) break;
    }
    return count;
  }

  void hash_batch(std::size_t count) {
    // A failure inside the batch is placed at its first job in job order.
    taken_ = *std::min_element(batch_.begin(), batch_.begin() + static_cast<std::ptrdiff_t>(count));
    hasher_.hash_hex_batch(std::span(files_.data(), count), std::span(digests_.data(), count), &run_.counter);
  }

  void record_batch(std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = batch_[k];
      auto& digest = digests_[k];
      if (!digest) {
        {
          std::lock_guard lock(run_.errors_mutex);
          run_.errors.emplace_back(i, std::move(digest.error()));
        }
        run_.outcomes[i].kind = JobOutcome::Kind::error;
        run_.first_failure.note(i);
      } else {
        run_.outcomes[i].kind =
            *digest == run_.jobs[i].expected_sha256 ? JobOutcome::Kind::same : JobOutcome::Kind::differs;
      }
    }
  }

  HashRun& run_;
  std::size_t& taken_;
  hashing::FileHasher hasher_;
  std::array<std::size_t, hashing::kHashBatchFiles> batch_{};
  std::array<hashing::BatchFile, hashing::kHashBatchFiles> files_{};
  std::array<std::expected<std::string, std::string>, hashing::kHashBatchFiles> digests_;
};

// Thread `t` of the run, started for the share of `chunk_size` jobs from t * chunk_size. Whatever
// it throws is caught here and placed in job order.
void run_hash_thread(HashRun& run, std::size_t t, std::size_t chunk_size, const HashThreadHooks& hooks) {
  const std::size_t share_start = t * chunk_size;
  std::size_t taken = kNoFailure;
  try {
    if (hooks.on_chunk_start) hooks.on_chunk_start(t, std::min(chunk_size, run.jobs.size() - share_start));
    HashWorker(run, taken).run();
  } catch (...) {
    const std::size_t at = taken == kNoFailure ? share_start : taken;
    if (taken != kNoFailure) run.outcomes[taken].kind = JobOutcome::Kind::panic;
    run.thread_panic[t] = at;
    run.first_failure.note(at);
  }
}

// Once every thread ended: the differing files in job order, or the first failure in job order.
std::expected<std::vector<std::string>, std::string> answer_in_job_order(HashRun& run) {
  const std::size_t panic_at = *std::min_element(run.thread_panic.begin(), run.thread_panic.end());
  std::vector<std::string> differing;
  for (std::size_t i = 0; i < run.jobs.size(); ++i) {
    if (i >= panic_at) return std::unexpected(std::string(kPanicText));
    switch (run.outcomes[i].kind) {
      case JobOutcome::Kind::same:
        break;
      case JobOutcome::Kind::differs:
        differing.emplace_back(run.jobs[i].rel);
        break;
      case JobOutcome::Kind::error:
        for (auto& [index, text] : run.errors) {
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
  HashRun run(jobs, threads, counter);

  runtime::ChunkWatch watch{[] {}, kProgressPoll};
  if (progress) watch.poll = [&] { progress(std::min(counter.load(std::memory_order_relaxed), total), total); };
  runtime::parallel_chunks(threads, [&](std::size_t t) { run_hash_thread(run, t, chunk_size, hooks); }, watch);
  return answer_in_job_order(run);
}

}  // namespace orvex::verify
