// A bounded multi-producer, single-consumer channel.
//
// Senders wait while the queue is full, so a fast producer cannot run ahead of its consumer by more
// than the capacity. Once every Sender is gone the receiver still gets what was queued, then "closed".
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace orvex::runtime {

// recv(): no sender is left and nothing is queued.
struct ChannelClosed {};
// recv_for(): closed, or nothing arrived in time.
enum class RecvError { Closed, Timeout };
// try_recv(): closed, or nothing is queued right now.
enum class TryRecvError { Closed, Empty };
// try_send(): the receiver is gone, or the queue is full. The value comes back either way.
enum class TrySendFailure { Closed, Full };
template <class T>
struct TrySendError {
  TrySendFailure reason;
  T value;
};

inline std::string_view to_string(ChannelClosed) { return "closed"; }
inline std::string_view to_string(RecvError e) { return e == RecvError::Closed ? "closed" : "timed out"; }
inline std::string_view to_string(TryRecvError e) { return e == TryRecvError::Closed ? "closed" : "empty"; }
inline std::string_view to_string(TrySendFailure e) { return e == TrySendFailure::Closed ? "closed" : "full"; }

namespace detail {

template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t cap) : capacity(cap) {}

  const std::size_t capacity;
  std::mutex mutex;
  std::condition_variable not_full;   // senders wait here
  std::condition_variable not_empty;  // the receiver waits here
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_alive = true;
  // How many queued values wake the receiver: 1 but while it gathers values (recv_batch).
  std::size_t wake_at = 1;
};

}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { release(); }

  // Waits while the queue is full; gives the value back when the receiver is gone.
  std::expected<void, T> send(T value) {
    if (!state_) return std::unexpected(std::move(value));
    std::unique_lock lock(state_->mutex);
    state_->not_full.wait(lock, [&] {
      return !state_->receiver_alive || state_->queue.size() < state_->capacity;
    });
    if (!state_->receiver_alive) return std::unexpected(std::move(value));
    state_->queue.push_back(std::move(value));
    const bool wake = state_->queue.size() >= state_->wake_at;
    lock.unlock();
    if (wake) state_->not_empty.notify_one();
    return {};
  }

  // Never waits.
  std::expected<void, TrySendError<T>> try_send(T value) {
    if (!state_) return std::unexpected(TrySendError<T>{TrySendFailure::Closed, std::move(value)});
    std::unique_lock lock(state_->mutex);
    if (!state_->receiver_alive) {
      return std::unexpected(TrySendError<T>{TrySendFailure::Closed, std::move(value)});
    }
    if (state_->queue.size() >= state_->capacity) {
      return std::unexpected(TrySendError<T>{TrySendFailure::Full, std::move(value)});
    }
    state_->queue.push_back(std::move(value));
    const bool wake = state_->queue.size() >= state_->wake_at;
    lock.unlock();
    if (wake) state_->not_empty.notify_one();
    return {};
  }

  // True once the receiver is gone: every later send fails.
  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_alive;
  }

 private:
  void release() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->not_empty.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  ~Receiver() {
    if (!state_) return;
    // What nobody will read is dropped now, not when the last sender happens to go.
    std::deque<T> unread;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      unread.swap(state_->queue);
    }
    // Wake senders waiting for room: their sends now fail instead of waiting forever.
    state_->not_full.notify_all();
  }

  // Waits for the next value; closed once every sender is gone and the queue is drained.
  std::expected<T, ChannelClosed> recv() {
    if (!state_) return std::unexpected(ChannelClosed{});
    std::unique_lock lock(state_->mutex);
    state_->not_empty.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (state_->queue.empty()) return std::unexpected(ChannelClosed{});
    return pop(lock);
  }

  template <class Rep, class Period>
  std::expected<T, RecvError> recv_for(std::chrono::duration<Rep, Period> timeout) {
    if (!state_) return std::unexpected(RecvError::Closed);
    std::unique_lock lock(state_->mutex);
    const bool ready = state_->not_empty.wait_for(
        lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (!state_->queue.empty()) return pop(lock);
    return std::unexpected(ready ? RecvError::Closed : RecvError::Timeout);
  }

  // Every value queued, in order, appended to `out`: after waiting until `until` or until `enough`
  // are queued, whichever comes first, and when none is queued by then, for the first one. Meanwhile
  // senders wake the receiver only once `enough` are queued (or the last sender leaves): a receiver
  // that acts on its values once in a while is woken once in a while, not for every value. Closed
  // once every sender is gone and nothing is queued.
  std::expected<void, ChannelClosed> recv_batch(std::vector<T>& out, std::chrono::steady_clock::time_point until,
                                                std::size_t enough) {
    if (!state_) return std::unexpected(ChannelClosed{});
    std::unique_lock lock(state_->mutex);
    state_->wake_at = std::clamp<std::size_t>(enough, 1, state_->capacity);
    state_->not_empty.wait_until(lock, until,
                                 [&] { return state_->queue.size() >= state_->wake_at || state_->senders == 0; });
    state_->wake_at = 1;
    state_->not_empty.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (state_->queue.empty()) return std::unexpected(ChannelClosed{});
    std::move(state_->queue.begin(), state_->queue.end(), std::back_inserter(out));
    state_->queue.clear();
    lock.unlock();
    state_->not_full.notify_all();
    return {};
  }

  std::expected<T, TryRecvError> try_recv() {
    if (!state_) return std::unexpected(TryRecvError::Closed);
    std::unique_lock lock(state_->mutex);
    if (!state_->queue.empty()) return pop(lock);
    return std::unexpected(state_->senders == 0 ? TryRecvError::Closed : TryRecvError::Empty);
  }

 private:
  T pop(std::unique_lock<std::mutex>& lock) {
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    lock.unlock();
    state_->not_full.notify_one();
    return value;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// A capacity of 0 would make every send wait forever; it counts as 1.
template <class T>
std::pair<Sender<T>, Receiver<T>> channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(std::max<std::size_t>(capacity, 1));
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace orvex::runtime
