#include "base/runtime/parallel_chunks.hpp"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orvex::runtime {

namespace {

// Lets the watching thread sleep until its next poll or until the last chunk thread ends, whichever
// comes first, so a short run does not wait out a whole interval.
class FinishLine {
 public:
  void arrive() {
    {
      std::lock_guard lock(mutex_);
      ++arrived_;
    }
    all_done_.notify_all();
  }
  void expect(std::size_t started) {
    {
      std::lock_guard lock(mutex_);
      expected_ = started;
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

 private:
  std::mutex mutex_;
  std::condition_variable all_done_;
  std::size_t expected_ = 0;
  std::size_t arrived_ = 0;
};

void watch_until_done(FinishLine& finish, const ChunkWatch& watch) {
  while (!finish.all_arrived()) {
    watch.poll();
    finish.wait_for(watch.every);
  }
}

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

void parallel_chunks(std::size_t chunks, const std::function<void(std::size_t chunk)>& body, const ChunkWatch& watch) {
  if (chunks == 0) return;
  std::vector<std::exception_ptr> failures(chunks);
  FinishLine finish;
  auto run_chunk = [&](std::size_t chunk) {
    try {
      body(chunk);
    } catch (...) {
      failures[chunk] = std::current_exception();
    }
  };
  const bool watching = static_cast<bool>(watch.poll);
  std::size_t next = watching ? 0 : 1;  // chunk 0 is the caller's unless it watches
  {
    std::vector<std::jthread> threads;
    threads.reserve(chunks);
    for (; next < chunks; ++next) {
      try {
        threads.emplace_back([&, next] {
          run_chunk(next);
          finish.arrive();
        });
      } catch (const std::system_error&) {
        break;  // out of threads: the caller runs the rest itself
      }
    }
    finish.expect(threads.size());
    if (watching) {
      watch_until_done(finish, watch);
    } else {
      run_chunk(0);
    }
    for (; next < chunks; ++next) run_chunk(next);
  }  // every thread joined here
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

void parallel_for_each(std::size_t count, std::size_t chunk_size, const std::function<void(std::size_t index)>& body) {
  if (count == 0) return;
  chunk_size = std::clamp<std::size_t>(chunk_size, 1, count);
  parallel_chunks((count + chunk_size - 1) / chunk_size, [&](std::size_t chunk) {
    const std::size_t end = std::min(count, (chunk + 1) * chunk_size);
    for (std::size_t i = chunk * chunk_size; i < end; ++i) body(i);
  });
}

}  // namespace orvex::runtime
