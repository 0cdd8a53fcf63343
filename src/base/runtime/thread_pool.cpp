#include "base/runtime/thread_pool.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <exception>
#include <cstdio>
#include <new>
#include <system_error>

#include "base/runtime/no_destructor.hpp"

namespace orvex::runtime {

ThreadPool::ThreadPool(std::string name, std::size_t start_threads, std::size_t max_threads,
                       std::chrono::milliseconds idle_timeout)
    : name_(std::move(name)),
      max_threads_(std::max<std::size_t>(max_threads, 1)),
      start_threads_(std::min(start_threads, max_threads_)),
      idle_timeout_(idle_timeout) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < start_threads_; ++i) start_thread_locked();
}

ThreadPool::~ThreadPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  work_ready_.notify_all();
  // Running tasks may still hand over work; a worker leaves only once the queue is empty, so the
  // last one out has run everything.
  all_stopped_.wait(lock, [&] { return live_.empty(); });
  Workers done = std::move(retired_);
  lock.unlock();
  for (auto& thread : done) thread.join();
}

void ThreadPool::spawn_detached(std::move_only_function<void()> job) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(job));
  // Each idle worker takes one queued job; start a thread for any job left without one.
  if (queue_.size() > idle_ && live_.size() < max_threads_) {
    try {
      start_thread_locked();
    } catch (const std::system_error&) {
      // No thread to be had: a busy worker takes the job later, unless there is none at all.
      if (live_.empty()) {
        queue_.pop_back();
        throw;
      }
    }
  }
  const bool wake = idle_ > 0;
  Workers done = std::move(retired_);
  lock.unlock();
  if (wake) work_ready_.notify_one();
  for (auto& thread : done) thread.join();
}

std::size_t ThreadPool::thread_count() const {
  std::lock_guard lock(mutex_);
  return live_.size();
}

void ThreadPool::start_thread_locked() {
  // The worker needs its own list position; it blocks on mutex_ (held here) until the slot is filled.
  auto slot = live_.emplace(live_.end());
  try {
    *slot = std::thread([this, slot] { worker_loop(slot); });
  } catch (...) {
    live_.erase(slot);
    throw;
  }
}

void ThreadPool::worker_loop(Workers::iterator self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty()) {
      auto job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      try {
        job();
      } catch (const std::exception& e) {
        fmt::print(stderr, "{}: a detached task failed: {}\n", name_, e.what());
      } catch (...) {
        fmt::print(stderr, "{}: a detached task failed: unknown panic\n", name_);
      }
      // The job's captures are released before the lock is taken again.
      job = nullptr;
      lock.lock();
      continue;
    }
    if (stopping_) break;
    ++idle_;
    const bool woken = work_ready_.wait_for(lock, idle_timeout_,
                                            [&] { return !queue_.empty() || stopping_; });
    --idle_;
    if (!woken && live_.size() > start_threads_) break;
  }
  // Someone else joins this thread: the next spawn, or the destructor.
  retired_.splice(retired_.end(), live_, self);
  if (live_.empty()) all_stopped_.notify_all();
}

namespace {

std::size_t default_task_threads() { return std::max(2u, std::thread::hardware_concurrency()); }

}  // namespace

// Never destroyed: a task still running at exit (a stalled read, the Discord worker) must find its
// pool intact, and exit must not wait for such a task.
ThreadPool& task_pool() {
  static NoDestructor<ThreadPool> pool(std::string("task"), default_task_threads(), std::size_t{1024});
  return *pool;
}

ThreadPool& blocking_pool() {
  static NoDestructor<ThreadPool> pool(std::string("blocking"), std::size_t{0}, std::size_t{512});
  return *pool;
}

}  // namespace orvex::runtime
