// Thread-backed task pools.
//
// Every task runs on a thread of its own pool and may block: on a Semaphore, a channel, another
// task's join, a network read. When every thread is busy the pool starts another one, up to its cap,
// so a task that waits for other tasks never starves them. Threads above the starting size retire
// after a few seconds without work.
//
// Which pool:
//   task_pool()     / spawn()          — the runtime's tasks: commands, the sync body and its transfer,
//                                        the per-file and per-chunk downloads, the game-exit watcher,
//                                        the Java and update downloads.
//   blocking_pool() / spawn_blocking() — long blocking work kept off the task threads: bundle
//                                        extraction, the Discord presence worker, whole-install hashing
//                                        when it is moved off the caller.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/runtime/task.hpp"

namespace orvex::runtime {

class ThreadPool {
 public:
  // Starts `start_threads` threads at once and never keeps more than `max_threads` (at least 1).
  ThreadPool(std::string name, std::size_t start_threads, std::size_t max_threads,
             std::chrono::milliseconds idle_timeout = std::chrono::seconds(5));
  // Runs every task already handed over (and any they start) to its end, then joins the threads.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Starts `f` and gives the handle to its result (or to the text of the exception it threw).
  template <class F>
  auto spawn(F&& f) -> TaskHandle<std::invoke_result_t<std::decay_t<F>&>> {
    using R = std::invoke_result_t<std::decay_t<F>&>;
    auto state = std::make_shared<detail::TaskState<R>>();
    spawn_detached([state, body = std::forward<F>(f)]() mutable { state->run(std::move(body)); });
    return TaskHandle<R>(std::move(state));
  }

  // Starts `job` with no handle; an exception escaping it is reported on stderr and dropped.
  // (A move-only function, so that a job may own a Receiver or a permit.) Throws std::system_error
  // only when the pool has no thread at all and the system refuses to start one.
  void spawn_detached(std::move_only_function<void()> job);

  // Threads alive now, busy or idle.
  std::size_t thread_count() const;

  const std::string& name() const { return name_; }

 private:
  using Workers = std::list<std::thread>;

  void start_thread_locked();
  void worker_loop(Workers::iterator self);
  void join_retired(std::unique_lock<std::mutex>& lock);

  const std::string name_;
  const std::size_t max_threads_;
  const std::size_t start_threads_;
  const std::chrono::milliseconds idle_timeout_;

  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable all_stopped_;
  std::list<std::move_only_function<void()>> queue_;
  Workers live_;
  Workers retired_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// The runtime's task pool and the blocking pool; created on first use, never destroyed.
ThreadPool& task_pool();
ThreadPool& blocking_pool();

template <class F>
auto spawn(F&& f) {
  return task_pool().spawn(std::forward<F>(f));
}

template <class F>
auto spawn_blocking(F&& f) {
  return blocking_pool().spawn(std::forward<F>(f));
}

}  // namespace orvex::runtime
