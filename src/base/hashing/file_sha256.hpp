// The SHA-256 of a file's whole content.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace orvex::hashing {

inline constexpr std::size_t kFileHashBlock = 8 * 1024;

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

// 64 lower-case hexadecimal digits, or which step failed and why.
std::expected<std::string, FileHashError> file_sha256(const std::filesystem::path& path,
                                                      const FileHashOptions& options = {});

// 64 lower-case hexadecimal digits, or the operating system's error text when the file cannot be
// opened or read. Reads in blocks of 8 KiB; after each block its size is added to `counter` when
// one is given (progress of a whole-install verification).
std::expected<std::string, std::string> file_sha256_hex(const std::filesystem::path& path,
                                                        std::atomic<std::uint64_t>* counter = nullptr);

}  // namespace orvex::hashing
