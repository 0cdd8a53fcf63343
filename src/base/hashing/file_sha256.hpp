// The SHA-256 of a file's whole content.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace orvex::hashing {

inline constexpr std::size_t kFileHashBlock = 8 * 1024;
// The read block of the verifications, which hash whole installs: large enough that the kernel's
// copy and the system calls stay small beside the digest (measured: 8 KiB 0.24, 256 KiB 0.89,
// 512 KiB 0.94, 1 MiB 0.95 GB/s on one core), small enough to stay in a core's L2 cache.
inline constexpr std::size_t kInstallHashBlock = 512 * 1024;

// Why a file could not be hashed: callers word opening and reading failures apart.
struct FileHashError {
  enum class Step { open, read };
  Step step;
  std::string text;  // the operating system's error text
};

struct FileHashOptions {
  std::size_t block_size = kFileHashBlock;
  // After each block its size is added here (progress of a long verification).
  std::atomic<std::uint64_t>* counter = nullptr;
};

// One digest context and one read buffer, made once and reused for every file a thread hashes.
// Not shared between threads.
class FileHasher {
 public:
  explicit FileHasher(std::size_t block_size = kInstallHashBlock);
  ~FileHasher();
  FileHasher(const FileHasher&) = delete;
  FileHasher& operator=(const FileHasher&) = delete;

  // The same answers as file_sha256 below; `counter` grows by each block's size as it is read.
  std::expected<std::string, FileHashError> hash(const std::filesystem::path& path,
                                                 std::atomic<std::uint64_t>* counter = nullptr);
  // The same for a path given as the system's text, which builds no path object.
  std::expected<std::string, FileHashError> hash(const char* path, std::atomic<std::uint64_t>* counter = nullptr);
  // The same, the error as the operating system's text.
  std::expected<std::string, std::string> hash_hex(const std::filesystem::path& path,
                                                   std::atomic<std::uint64_t>* counter = nullptr);
  std::expected<std::string, std::string> hash_hex(const char* path, std::atomic<std::uint64_t>* counter = nullptr);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// 64 lower-case hexadecimal digits, or which step failed and why.
std::expected<std::string, FileHashError> file_sha256(const std::filesystem::path& path,
                                                      const FileHashOptions& options = {});

// 64 lower-case hexadecimal digits, or the operating system's error text when the file cannot be
// opened or read. Reads in blocks of kInstallHashBlock; after each block its size is added to `counter` when
// one is given (progress of a whole-install verification).
std::expected<std::string, std::string> file_sha256_hex(const std::filesystem::path& path,
                                                        std::atomic<std::uint64_t>* counter = nullptr);

}  // namespace orvex::hashing
