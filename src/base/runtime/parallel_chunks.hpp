// The one bounded-parallel loop: a caller cuts its work into a few consecutive chunks (it bounds
// their number by the processors it may use) and each chunk runs on a thread of its own, one kept a
// few seconds after its chunk for the chunks of later runs.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace orvex::runtime {

// The logical processors this process may run on; none when the system does not say.
std::optional<std::size_t> available_processors();

// Watching a run from the caller's thread: while chunk threads run, `poll` is called, then again
// every `every` (or as soon as the last thread ends, whichever comes first).
struct ChunkWatch {
  std::function<void()> poll;
  std::chrono::milliseconds every{100};
};

// Runs body(chunk) for every chunk in [0, chunks). Each chunk gets its own thread, except chunk 0,
// which the caller's thread takes unless it watches, and any chunk whose thread the system
// refuses, which the caller's thread runs once its watch is over. Returns when every chunk has
// ended; an exception thrown by a body is rethrown then (the first in chunk order), so no caller
// takes work that never ran for done. `body` must touch only its own chunk's data.
void parallel_chunks(std::size_t chunks, const std::function<void(std::size_t chunk)>& body,
                     const ChunkWatch& watch = {});

// How many chunk threads wait for a later run's chunks at this moment.
std::size_t idle_chunk_threads();

// body(i) for every i in [0, count), in consecutive chunks of `chunk_size` indices run as above.
void parallel_for_each(std::size_t count, std::size_t chunk_size, const std::function<void(std::size_t index)>& body);

// The items of a run handed out one at a time to its chunk threads, heaviest first: a thread that
// ends an item takes the next one, so no thread is left with a long tail while the others wait
// (equal counts of items are far from equal work). Safe from several threads at once.
class TakeQueue {
 public:
  // The indices [0, count), by decreasing weight(index), equal weights in index order.
  template <class Weight>
  static TakeQueue heaviest_first(std::size_t count, Weight weight) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return weight(a) > weight(b); });
    return TakeQueue(std::move(order));
  }
  explicit TakeQueue(std::vector<std::size_t> order) : order_(std::move(order)) {}
  TakeQueue(TakeQueue&& other) noexcept : order_(std::move(other.order_)), next_(other.next_.load()) {}

  // The next index, none once every one was taken.
  std::optional<std::size_t> take() {
    const std::size_t k = next_.fetch_add(1, std::memory_order_relaxed);
    if (k >= order_.size()) return std::nullopt;
    return order_[k];
  }

 private:
  std::vector<std::size_t> order_;
  std::atomic<std::size_t> next_{0};
};

// The lowest index at which an item of a run failed so far. A run whose answer is its first
// failure in item order need not do the items after a known failure; every item before it must
// still be done, since one of them may fail too.
class FirstFailure {
 public:
  static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  void note(std::size_t index) {
    std::size_t seen = at_.load(std::memory_order_relaxed);
    while (index < seen && !at_.compare_exchange_weak(seen, index, std::memory_order_relaxed)) {
    }
  }
  // Whether `index` comes after a failure already noted.
  bool passed(std::size_t index) const { return index > at_.load(std::memory_order_relaxed); }
  std::size_t index() const { return at_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::size_t> at_{none};
};

}  // namespace orvex::runtime
