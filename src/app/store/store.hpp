// One store file held in memory: reads answer from memory, changes are written to disk a short
// delay after the last one, so that a burst of changes costs one write.
//
//   auto store = Store::open(dir / "settings.json");   // missing file: {}; damaged: set aside, {}
//   (*store)->set("theme", "dark");                    // in memory now, on disk 100 ms later
//   (*store)->flush();                                 // at quit: the pending write, now
//
// A Store exists only for a file that was read, or that was damaged at rest (not JSON, not an
// object, a folder or a link in its place) and set aside beside itself first: a file is never
// overwritten unread. Every member is safe to call from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/json/value.hpp"
#include "base/runtime/pass_key.hpp"

namespace orvex::store {

// Writes the whole file; the seam through which tests count and fail writes.
using FileWriter =
    std::function<std::expected<void, std::string>(const std::filesystem::path& file, std::string_view bytes)>;

struct StoreConfig {
  // Quiet time after the last change before the file is written.
  std::chrono::milliseconds auto_save_delay{100};
  // Empty: write_private_file_atomically.
  FileWriter writer;
};

class Store {
 public:
  // Reads `file` and starts the save timer. A damaged file is set aside (platform::set_aside) and
  // the store begins empty; a file that cannot be read for now (a read error) is the error.
  static std::expected<std::unique_ptr<Store>, std::string> open(std::filesystem::path file, StoreConfig config = {});

  // Only open() can make one.
  Store(runtime::PassKey<Store>, std::filesystem::path file, json::Object data, StoreConfig config);

  // Writes a pending change before going; a failure is logged.
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::optional<json::Value> get(std::string_view key) const;
  bool has(std::string_view key) const;
  std::vector<std::string> keys() const;
  // Both schedule a write.
  void set(std::string_view key, json::Value value);
  // True when the key was there (a write is scheduled only then).
  bool remove(std::string_view key);

  // Writes now, whether or not anything changed.
  std::expected<void, std::string> save();
  // Writes now when a change is waiting; nothing otherwise.
  std::expected<void, std::string> flush();
  // Whether a change has not reached the disk yet.
  bool dirty() const;

  // True once, when the file was damaged and this store began empty: the page tells the player.
  bool take_began_anew();

 private:
  void schedule_locked();
  std::expected<void, std::string> write(bool only_if_dirty);
  void run_timer(std::stop_token stop);

  const std::filesystem::path path_;
  const StoreConfig config_;

  mutable std::mutex mutex_;  // data_, dirty_, deadline_
  std::condition_variable_any wake_;
  json::Object data_;
  bool dirty_ = false;
  std::atomic<bool> began_anew_{false};
  std::optional<std::chrono::steady_clock::time_point> deadline_;

  // Held across a whole write, so writes reach the disk in the order their snapshots were taken.
  std::mutex write_mutex_;

  std::jthread timer_;  // last: stopped before the rest goes
};

}  // namespace orvex::store
