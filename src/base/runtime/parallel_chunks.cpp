#include "base/runtime/parallel_chunks.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/runtime/no_destructor.hpp"

namespace orvex::runtime {

namespace {

// Lets the watching thread sleep until its next poll or until the last chunk thread ends, whichever
// comes first, so a short run does not wait out a whole interval.
class FinishLine {
 public:
  // Notified under the lock: the caller may end the run, and this line with it, as soon as it
  // sees the last arrival, and the arriving thread must not touch the line after that.
  void arrive() {
    std::lock_guard lock(mutex_);
    ++arrived_;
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
  void wait_all() {
    std::unique_lock lock(mutex_);
    all_done_.wait(lock, [&] { return arrived_ >= expected_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_done_;
  std::size_t expected_ = 0;
  std::size_t arrived_ = 0;
};

// The threads that run chunks. One that ran a chunk waits a few seconds for a chunk of a later run
// instead of ending: on this loop's many short runs (a few thousand metadata reads, a small
// record), starting and joining the threads took longer than the work. Each chunk of a run still
// gets a thread of its own, an idle one or one started for it, so the chunks of a run all run at
// once, as they did on threads of their own.
class ChunkThreads {
 public:
  static ChunkThreads& shared() {
    // Never destroyed: idle threads still wait on it while static objects are torn down at exit.
    static NoDestructor<ChunkThreads> threads;
    return *threads;
  }

  // A child made by fork() has none of its parent's threads: it must not hand a chunk to one of
  // them, which would never run it. The list is held still across the fork and emptied in the child.
  ChunkThreads() {
    ::pthread_atfork([] { shared().mutex_.lock(); }, [] { shared().mutex_.unlock(); },
                     [] {
                       ChunkThreads& threads = shared();
                       threads.idle_.clear();  // their Worker records stay behind, unreachable
                       threads.mutex_.unlock();
                     });
  }

  // Starts job(0) … job(count - 1), each on a thread of its own, and returns how many were started:
  // the first ones, all of them unless the system refuses a thread.
  std::size_t start(std::size_t count, const std::function<void(std::size_t)>& job) {
    std::vector<Worker*> taken;
    taken.reserve(count);
    {
      // Taken out of the idle list before any of them runs: no thread gets two chunks of one run.
      std::lock_guard lock(mutex_);
      while (taken.size() < count && !idle_.empty()) {
        taken.push_back(idle_.back());
        idle_.pop_back();
        taken.back()->reserved = true;
      }
    }
    while (taken.size() < count) {
      auto* worker = new Worker;
      try {
        std::thread([this, worker] { loop(worker); }).detach();
      } catch (const std::system_error&) {
        delete worker;
        break;
      }
      taken.push_back(worker);
    }
    for (std::size_t i = 0; i < taken.size(); ++i) {
      std::lock_guard lock(mutex_);
      taken[i]->task = [&job, i] { job(i); };
      taken[i]->wake.notify_one();
    }
    return taken.size();
  }

  std::size_t idle() {
    std::lock_guard lock(mutex_);
    return idle_.size();
  }

 private:
  static constexpr std::chrono::seconds kIdleFor{5};

  struct Worker {
    std::condition_variable wake;
    std::function<void()> task;
    bool reserved = true;  // handed out (or being started) for a chunk: not in the idle list
  };

  void loop(Worker* self) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!self->wake.wait_for(lock, kIdleFor, [&] { return static_cast<bool>(self->task); })) {
        if (self->reserved) continue;  // taken just now: its chunk is on the way
        idle_.erase(std::find(idle_.begin(), idle_.end(), self));
        lock.unlock();
        delete self;
        return;
      }
      std::function<void()> task = std::move(self->task);
      self->task = nullptr;
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
      self->reserved = false;
      idle_.push_back(self);
    }
  }

  std::mutex mutex_;
  std::vector<Worker*> idle_;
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
  const std::size_t first = watching ? 0 : 1;  // chunk 0 is the caller's unless it watches
  // Lives until every chunk thread has arrived: they run it by reference.
  const std::function<void(std::size_t)> on_thread = [&](std::size_t i) {
    run_chunk(first + i);
    finish.arrive();
  };
  const std::size_t started = first < chunks ? ChunkThreads::shared().start(chunks - first, on_thread) : 0;
  finish.expect(started);
  if (watching) {
    watch_until_done(finish, watch);
  } else {
    run_chunk(0);
  }
  // Chunks no thread could be had for: the caller runs them itself.
  for (std::size_t chunk = first + started; chunk < chunks; ++chunk) run_chunk(chunk);
  finish.wait_all();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

std::size_t idle_chunk_threads() { return ChunkThreads::shared().idle(); }

void parallel_for_each(std::size_t count, std::size_t chunk_size, const std::function<void(std::size_t index)>& body) {
  if (count == 0) return;
  chunk_size = std::clamp<std::size_t>(chunk_size, 1, count);
  parallel_chunks((count + chunk_size - 1) / chunk_size, [&](std::size_t chunk) {
    const std::size_t end = std::min(count, (chunk + 1) * chunk_size);
    for (std::size_t i = chunk * chunk_size; i < end; ++i) body(i);
  });
}

}  // namespace orvex::runtime
