// The handle of a task started on a ThreadPool: wait for its result or let it run on its own.
#pragma once

#include <condition_variable>
#include <exception>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace orvex::runtime {

namespace detail {

// The text a task leaves behind when it throws instead of returning.
inline std::string panic_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown panic";
  }
}

// What the running task and its handle share: the outcome, once there is one.
template <class T>
class TaskState {
 public:
  using Outcome = std::expected<T, std::string>;

  // Runs the task body and records how it ended; never throws. The body (and whatever it captured,
  // a Sender, a permit) is destroyed before the outcome is published, so a joiner sees it gone.
  template <class F>
  void run(F&& body) noexcept {
    std::optional<Outcome> outcome;
    {
      auto local = std::move(body);
      try {
        if constexpr (std::is_void_v<T>) {
          local();
          outcome.emplace();
        } else {
          outcome.emplace(local());
        }
      } catch (...) {
        outcome.emplace(std::unexpected(panic_text(std::current_exception())));
      }
    }
    {
      std::lock_guard lock(mutex_);
      outcome_ = std::move(outcome);
    }
    done_.notify_all();
  }

  Outcome wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return outcome_.has_value(); });
    return std::move(*outcome_);
  }

  bool is_finished() const {
    std::lock_guard lock(mutex_);
    return outcome_.has_value();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable done_;
  std::optional<Outcome> outcome_;
};

}  // namespace detail

// Movable, not copyable. Dropping a handle detaches the task; it never cancels it.
template <class T>
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}
  TaskHandle(TaskHandle&&) noexcept = default;
  TaskHandle& operator=(TaskHandle&&) noexcept = default;
  TaskHandle(const TaskHandle&) = delete;
  TaskHandle& operator=(const TaskHandle&) = delete;

  // Waits for the task: its value, or the text of the exception that escaped it. The outcome is
  // handed over once; a second join (or a join on an empty handle) answers "task already joined".
  std::expected<T, std::string> join() {
    if (!state_) return std::unexpected(std::string("task already joined"));
    auto state = std::move(state_);
    return state->wait();
  }

  // True once the task has ended (also true for a handle that was already joined).
  bool is_finished() const { return !state_ || state_->is_finished(); }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

}  // namespace orvex::runtime
