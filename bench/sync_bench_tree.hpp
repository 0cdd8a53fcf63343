// The benchmarks' install trees, filled with pseudo-random bytes from a fixed seed: the mixed tree
// (2,000 files, one in a hundred of 5 to 40 MiB, the others of 10 to 300 KiB, about 740 MiB in all),
// and a tree of a given file count with sizes drawn evenly from a given range.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace orvex::bench {

inline constexpr std::uint64_t kKiB = 1024;
inline constexpr std::uint64_t kMiB = 1024 * kKiB;

inline void write_random_file(const std::filesystem::path& file, std::uint64_t size, std::mt19937_64& rng) {
  std::filesystem::create_directories(file.parent_path());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("open failed: " + file.string());
  std::vector<std::uint64_t> block(64 * 1024 / sizeof(std::uint64_t));
  for (std::uint64_t written = 0; written < size;) {
    for (auto& word : block) word = rng();
    const std::uint64_t n = std::min<std::uint64_t>(size - written, block.size() * sizeof(block[0]));
    if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) throw std::runtime_error("write failed");
    written += n;
  }
  ::close(fd);
}

// Writes the mixed tree under `root`; `listed` gets each file's relative path and size, in order.
// Leaves `rng` where the tree ends, for whatever the caller generates next.
inline void write_mixed_tree(const std::filesystem::path& root, std::mt19937_64& rng,
                             const std::function<void(const std::string&, std::uint64_t)>& listed) {
  std::uniform_int_distribution<std::uint64_t> large(5 * kMiB, 40 * kMiB), small(10 * kKiB, 300 * kKiB);
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t size = i % 100 == 0 ? large(rng) : small(rng);
    const std::string rel = fmt::format("{}/file-{:04}.bin", i % 100 == 0 ? "big" : fmt::format("mods/d{:02}", i % 20), i);
    write_random_file(root / rel, size, rng);
    listed(rel, size);
  }
}

// `count` files of `min_size` to `max_size` bytes, 500 to a folder; `listed` as for the mixed tree.
inline void write_sized_tree(const std::filesystem::path& root, std::mt19937_64& rng, std::size_t count,
                             std::uint64_t min_size, std::uint64_t max_size,
                             const std::function<void(const std::string&, std::uint64_t)>& listed) {
  std::uniform_int_distribution<std::uint64_t> sizes(min_size, max_size);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t size = sizes(rng);
    const std::string rel = fmt::format("mods/d{:03}/file-{:05}.bin", i / 500, i);
    write_random_file(root / rel, size, rng);
    listed(rel, size);
  }
}

inline constexpr std::uint64_t kTreeSeed = 20240501;

}  // namespace orvex::bench
