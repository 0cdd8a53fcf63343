// A folder outside the install that a link placed in the install points to, with what it held
// recorded, and a clock that plants such a link at the moment a stamp name is taken.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "base/platform/clock.hpp"
#include "support/install_fixture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::test {

// `outside` beside the install, with a file and a folder, every entry dated long ago: any write
// into it, even one undone right after, shows in its metadata.
class OutsideFolder {
 public:
  explicit OutsideFolder(const TempDir& dir) : path_(dir / "outside") {
    dir.write_file("outside/keep.txt", "not the launcher's");
    dir.write_file("outside/config/other.toml", "nor this");
    constexpr std::int64_t kLongAgo = 1'000'000'000LL * 1'000'000'000LL;  // 2001
    for (const char* rel : {"keep.txt", "config/other.toml", "config"}) set_modified_ns(path_ / rel, kLongAgo);
    set_modified_ns(path_, kLongAgo);
    before_ = metadata_snapshot(path_);
  }

  const std::filesystem::path& path() const { return path_; }
  // Names, sizes and modification times now, and as they were when it was made.
  std::map<std::string, std::string> now() const { return metadata_snapshot(path_); }
  const std::map<std::string, std::string>& before() const { return before_; }

 private:
  std::filesystem::path path_;
  std::map<std::string, std::string> before_;
};

// A fixed time whose first reading runs `plant`.
class PlantingClock final : public platform::Clock {
 public:
  PlantingClock(std::chrono::system_clock::time_point at, std::function<void()> plant)
      : at_(at), plant_(std::move(plant)) {}

  std::chrono::system_clock::time_point now() const override {
    if (auto plant = std::exchange(plant_, nullptr)) plant();
    return at_;
  }

 private:
  std::chrono::system_clock::time_point at_;
  mutable std::function<void()> plant_;
};

// Whether `path` is a folder itself, not a link to one.
inline bool is_real_folder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::symlink_status(path, ec));
}

}  // namespace orvex::test
