// A store writer for tests: counts the writes (and when each finished) and passes them on to the
// real writer.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/store/store.hpp"
#include "app/store/store_file.hpp"

namespace orvex::store::test {

class CountingWriter {
 public:
  FileWriter writer() {
    return [this](const std::filesystem::path& file, std::string_view bytes) {
      auto written = write_private_file_atomically(file, bytes);
      std::lock_guard lock(mutex_);
      finished_.push_back(std::chrono::steady_clock::now());
      changed_.notify_all();
      return written;
    };
  }

  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return finished_.size();
  }

  // Forgets the writes so far (none may be under way).
  void clear() {
    std::lock_guard lock(mutex_);
    finished_.clear();
  }

  // Waits (at most a generous while, only so that a broken timer fails instead of hanging) until
  // `n` writes have been made; answers the moment the n-th finished.
  std::chrono::steady_clock::time_point wait_for_writes(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return finished_.size() >= n; });
    return finished_.size() >= n ? finished_[n - 1] : std::chrono::steady_clock::time_point::max();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::chrono::steady_clock::time_point> finished_;
};

// Names in `dir`, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace orvex::store::test
