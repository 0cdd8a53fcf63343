#include "sync/verify/hash_files_parallel.hpp"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/hashing/file_sha256.hpp"

namespace orvex::verify {

namespace {

constexpr std::chrono::milliseconds kProgressPoll{100};
constexpr const char* kPanicText = "Panic pendant le hachage parallèle de vérification.";

// How one chunk's thread ended.
struct ChunkOutcome {
  enum class Kind { pending, ok, error, panic } kind = Kind::pending;
  std::vector<std::string> differing;
  std::string error;
};

// Lets the polling thread sleep until the next poll or until the last worker ends, whichever
// comes first, so a short verification does not wait out a whole poll interval.
class FinishLine {
 public:
  explicit FinishLine(std::size_t expected) : expected_(expected) {}

  void arrive() {
    {
      std::lock_guard lock(mutex_);
      ++arrived_;
    }
    all_done_.notify_all();
  }
  bool all_arrived() {
    std::lock_guard lock(mutex_);
    return arrived_ >= expected_;
  }
  void wait_for(std::chrono::milliseconds interval) {
    std::unique_lock lock(mutex_);
    all_done_.wait_for(lock, interval, [&] { return arrived_ >= expected_; });
  }
  // A thread that could not be started never arrives.
  void lower_expected(std::size_t count) {
    {
      std::lock_guard lock(mutex_);
      expected_ = count;
    }
    all_done_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_done_;
  std::size_t expected_;
  std::size_t arrived_ = 0;
};

}  // namespace

std::optional<std::size_t> available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  const unsigned reported = std::thread::hardware_concurrency();
  if (reported == 0) return std::nullopt;
  return reported;
}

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
    auto digest = hashing::file_sha256_hex(job.absolute, &counter);
    if (!digest) return std::unexpected(std::move(digest.error()));
    if (*digest != job.expected_sha256) differing.push_back(job.rel);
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

  std::vector<ChunkOutcome> outcomes(chunks);
  FinishLine finish(chunks);
  std::string start_failure;
  std::size_t started = 0;
  {
    std::vector<std::jthread> threads;
    threads.reserve(chunks);
    for (std::size_t i = 0; i < chunks; ++i) {
      const std::span<const HashJob> chunk = jobs.subspan(i * chunk_size, std::min(chunk_size, jobs.size() - i * chunk_size));
      try {
        threads.emplace_back([&, i, chunk] {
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
          finish.arrive();
        });
        ++started;
      } catch (const std::system_error& e) {
        // Out of threads: the chunks already started still run to their end before we answer.
        start_failure = fmt::format("Impossible de démarrer le hachage parallèle de vérification: {}", e.what());
        finish.lower_expected(i);
        break;
      }
    }

    if (progress) {
      while (!finish.all_arrived()) {
        progress(std::min(counter.load(std::memory_order_relaxed), total), total);
        finish.wait_for(kProgressPoll);
      }
    }
  }  // every thread joined here

  std::vector<std::string> differing;
  for (std::size_t i = 0; i < started; ++i) {
    ChunkOutcome& outcome = outcomes[i];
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
  if (started < chunks) return std::unexpected(std::move(start_failure));
  return differing;
}

}  // namespace orvex::verify
