/*
 * Holds a JSON object in memory and writes it out once changes settle. set and remove alter data_
 * under mutex_, mark it dirty and move deadline_; a timer thread waits for that deadline, then
 * calls write, which save, flush and the destructor use too. write takes write_mutex_ before
 * mutex_ and lets mutex_ go before touching the disk, so reads and changes continue during a slow
 * write. Code that holds mutex_ must therefore not call write.
 */
#include "app/store/store.hpp"

#include <fmt/format.h>

#include "base/error/try.hpp"
#include "base/json/writer.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/set_aside.hpp"
#include "base/text/path_text.hpp"
#include "app/store/store_file.hpp"

namespace orvex::store {

namespace fs = std::filesystem;

namespace {
}

std::expected<std::unique_ptr<Store>, std::string> Store::open(fs::path file, StoreConfig config) {
  auto data = read_store_file(file);
  bool began_anew = false;
  if (!data) {
    if (!data.error().damaged) return std::unexpected(std::move(data.error().text));
    // Kept as it was, beside the new file: it never reads again, and would keep the settings and
    // accounts from ever being read or saved.
    auto aside = platform::set_aside(file);
    // Without a copy set aside, no store is made, since its first save would overwrite the unread
    // file.
    if (!aside) return std::unexpected(fmt::format("{} (cannot set it aside: {})", data.error().text, aside.error()));
    log::warn(log::kStoreTarget, "{}: set aside as {}, the store begins empty.", data.error().text,
              text::lossy_path_text(*aside));
    data = json::Object{};
    began_anew = true;
  }
  if (!config.writer) config.writer = write_private_file_atomically;
  auto store = std::make_unique<Store>(runtime::PassKey<Store>(), std::move(file), std::move(*data), std::move(config));
  store->began_anew_ = began_anew;
  return store;
}

// Reading and clearing are one atomic step, so of two threads asking at once only one gets true.
bool Store::take_began_anew() { return began_anew_.exchange(false); }

Store::Store(runtime::PassKey<Store>, fs::path file, json::Object data, StoreConfig config)
    : path_(std::move(file)), config_(std::move(config)), data_(std::move(data)) {
  // Started in the body, once every member the thread uses has been constructed.
  timer_ = std::jthread([this](std::stop_token stop) { run_timer(std::move(stop)); });
}

Store::~Store() {
  timer_.request_stop();
  // Joined before the flush: a timer write under way ends first, and if it failed, dirty_ is set
  // again and flush makes one more attempt.
  timer_.join();
  if (auto written = flush(); !written) log::error(log::kStoreTarget, "{}", written.error());
}

std::optional<json::Value> Store::get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = data_.find(key);
  if (it == data_.end()) return std::nullopt;
  return it->second;
}

bool Store::has(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return data_.find(key) != data_.end();
}

std::vector<std::string> Store::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(data_.size());
  for (const auto& [key, value] : data_) out.push_back(key);
  return out;
}

void Store::set(std::string_view key, json::Value value) {
  std::lock_guard lock(mutex_);
  if (auto it = data_.find(key); it != data_.end()) {
    it->second = std::move(value);
  } else {
    data_.emplace(std::string(key), std::move(value));
  }
  schedule_locked();
}

bool Store::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = data_.find(key);
  if (it == data_.end()) return false;
  data_.erase(it);
  schedule_locked();
  return true;
}

bool Store::dirty() const {
  std::lock_guard lock(mutex_);
  return dirty_;
}

std::expected<void, std::string> Store::save() { return write(false); }

std::expected<void, std::string> Store::flush() { return write(true); }

// The caller holds mutex_. With a delay of 100 ms, changes at 0, 60 and 120 ms move the deadline
// to 100, 160 and 220 ms, giving one write at about 220 ms.
void Store::schedule_locked() {
  dirty_ = true;
  // Every change moves the deadline: the write comes one delay after the last change.
  deadline_ = std::chrono::steady_clock::now() + config_.auto_save_delay;
  wake_.notify_all();
}

std::expected<void, std::string> Store::write(bool only_if_dirty) {
  std::lock_guard writing(write_mutex_);
  std::string bytes;
  {
    std::lock_guard lock(mutex_);
    if (only_if_dirty && !dirty_) return {};
    bytes = json::to_pretty(json::Value(data_));
    // Cleared with the snapshot, not after the write: a change made while the disk is busy sets it
    // again with a new deadline, and is not lost.
    dirty_ = false;
    deadline_.reset();
  }
  auto written = config_.writer(path_, bytes);
  if (!written) {
    // Still unsaved: the next change, flush or save tries again.
    std::lock_guard lock(mutex_);
    // Only the flag comes back, not the deadline, so the timer does not keep retrying on a failing
    // disk.
    dirty_ = true;
  }
  return written;
}

void Store::run_timer(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    // False means a stop was requested with no deadline set. If one is set, the loop condition
    // ends the thread instead and the destructor's flush writes the change.
    if (!wake_.wait(lock, stop, [&] { return deadline_.has_value(); })) return;
    // Copied because deadline_ can change while the wait below has released the lock.
    const auto due = *deadline_;
    if (std::chrono::steady_clock::now() < due) {
      // Woken early by a newer change (the deadline moved), a flush (it went) or a stop.
      wake_.wait_until(lock, stop, due, [&] { return deadline_ != due; });
      continue;
    }
    // write locks mutex_ itself, and std::mutex cannot be locked twice by one thread.
    lock.unlock();
    if (auto written = write(true); !written) log::error(log::kStoreTarget, "{}", written.error());
    lock.lock();
  }
}

}  // namespace orvex::store
