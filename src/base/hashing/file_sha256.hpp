// The SHA-256 of a file's whole content.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace orvex::hashing {

inline constexpr std::size_t kFileHashBlock = 8 * 1024;
// The read block of the verifications, which hash whole installs: large enough that the kernel's
// copy and the system calls stay small beside the digest (measured: 8 KiB 0.24, 256 KiB 0.89,
// 512 KiB 0.94, 1 MiB 0.95 GB/s on one core), small enough to stay in a core's L2 cache.
inline constexpr std::size_t kInstallHashBlock = 512 * 1024;

// How many files hash_hex_batch below hands to the kernel at once, and below which length a file
// goes with them.
inline constexpr std::size_t kHashBatchFiles = 8;
inline constexpr std::size_t kHashBatchFileMax = 64 * 1024;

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

// One file of a batch: its path as the system's text, and the length it had when it was last seen.
struct BatchFile {
  const char* path;
  std::uint64_t length;
};

// Whether a hasher may read small files by batches (hash_hex_batch), which costs it a ring of its
// own in the kernel.
enum class Batching : bool { off, on };

// One digest context and one read buffer, made once and reused for every file a thread hashes.
// Not shared between threads.
class FileHasher {
 public:
  explicit FileHasher(std::size_t block_size = kInstallHashBlock, Batching batching = Batching::off);
  ~FileHasher();
  FileHasher(const FileHasher&) = delete;
  FileHasher& operator=(const FileHasher&) = delete;

  // The same answers as file_sha256 below; `counter` grows by each block's size as it is read.
  std::expected<std::string, FileHashError> hash(const std::filesystem::path& path,
                                                 std::atomic<std::uint64_t>* counter = nullptr);
  // The same for a path given as the system's text, which builds no path object.
  std::expected<std::string, FileHashError> hash(const char* path, std::atomic<std::uint64_t>* counter = nullptr);
  // The same for a file its caller has open already (the metadata it read and the bytes digested
  // then belong to the same file), from the descriptor's position to the end; errors are reads.
  std::expected<std::string, FileHashError> hash_open(int fd, std::atomic<std::uint64_t>* counter = nullptr);
  // The same, the error as the operating system's text.
  std::expected<std::string, std::string> hash_hex(const std::filesystem::path& path,
                                                   std::atomic<std::uint64_t>* counter = nullptr);
  std::expected<std::string, std::string> hash_hex(const char* path, std::atomic<std::uint64_t>* counter = nullptr);

  // hash_hex of each of `files` (at most kHashBatchFiles) into `answers`, in order. With batching,
  // the files shorter than kHashBatchFileMax are opened, read and closed by one call into the
  // kernel; any of them whose read gives another length than the one expected (it changed since,
  // or its read failed), and every longer file, take hash_hex itself. So every answer, error text
  // and count is hash_hex's.
  void hash_hex_batch(std::span<const BatchFile> files, std::span<std::expected<std::string, std::string>> answers,
                      std::atomic<std::uint64_t>* counter = nullptr);
  // True while small files go to the kernel by batches: asked for, and the kernel has it.
  bool batching() const;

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
