#include "base/hashing/file_sha256.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "base/hashing/batch_reads.hpp"
#include "base/hashing/sha256_stream.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::hashing {

namespace {

FileHashError unavailable() { return {FileHashError::Step::read, "SHA-256 unavailable"}; }

// hash_hex's answer: the error as the operating system's text.
std::expected<std::string, std::string> as_hex_answer(std::expected<std::string, FileHashError>&& digest) {
  if (!digest) return std::unexpected(std::move(digest.error().text));
  return std::move(*digest);
}

}  // namespace

static_assert(kHashBatchFiles == BatchReads::kFiles && kHashBatchFileMax == BatchReads::kSlot);

struct FileHasher::State {
  Sha256Stream digest;
  std::unique_ptr<BatchReads> batch;  // only while batching
  std::unique_ptr<unsigned char[]> own_block;
  unsigned char* block = nullptr;     // own_block, or the batch's slots when they are as large
  std::size_t block_size = 0;

  void own_a_block() {
    own_block = std::make_unique_for_overwrite<unsigned char[]>(block_size);
    block = own_block.get();
  }
};

FileHasher::FileHasher(std::size_t block_size, Batching batching) : state_(std::make_unique<State>()) {
  state_->block_size = block_size > 0 ? block_size : kInstallHashBlock;
  if (batching == Batching::on) {
    state_->batch = std::make_unique<BatchReads>();
    if (!state_->batch->available()) state_->batch.reset();
  }
  // The batch's slots serve as the read block between batches: no second room of that size.
  if (state_->batch && state_->block_size == BatchReads::kSlotsSize) {
    state_->block = state_->batch->slots();
  } else {
    state_->own_a_block();
  }
}

FileHasher::~FileHasher() = default;

std::expected<std::string, FileHashError> FileHasher::hash(const std::filesystem::path& path,
                                                           std::atomic<std::uint64_t>* counter) {
  return hash(path.c_str(), counter);
}

std::expected<std::string, FileHashError> FileHasher::hash(const char* path, std::atomic<std::uint64_t>* counter) {
  platform::UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(FileHashError{FileHashError::Step::open, platform::os_error_text(errno)});
  return hash_open(fd.get(), counter);
}

std::expected<std::string, FileHashError> FileHasher::hash_open(int fd, std::atomic<std::uint64_t>* counter) {
  if (!state_->digest.start()) return std::unexpected(unavailable());
  unsigned char* const block = state_->block;
  const std::size_t block_size = state_->block_size;
  bool advised = false;
  for (;;) {
    const ssize_t n = ::read(fd, block, block_size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(FileHashError{FileHashError::Step::read, platform::os_error_text(errno)});
    }
    if (n == 0) break;
    state_->digest.update(block, static_cast<std::size_t>(n));
    if (counter) counter->fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
    // Only a file longer than one block is worth the call that widens the read-ahead.
    if (!advised && static_cast<std::size_t>(n) == block_size) {
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
      advised = true;
    }
  }
  return state_->digest.finish_hex();
}

std::expected<std::string, std::string> FileHasher::hash_hex(const std::filesystem::path& path,
                                                             std::atomic<std::uint64_t>* counter) {
  return hash_hex(path.c_str(), counter);
}

std::expected<std::string, std::string> FileHasher::hash_hex(const char* path, std::atomic<std::uint64_t>* counter) {
  return as_hex_answer(hash(path, counter));
}

bool FileHasher::batching() const { return state_->batch && state_->batch->available(); }

void FileHasher::hash_hex_batch(std::span<const BatchFile> files,
                                std::span<std::expected<std::string, std::string>> answers,
                                std::atomic<std::uint64_t>* counter) {
  std::array<const char*, kHashBatchFiles> paths{};
  std::array<std::size_t, kHashBatchFiles> which{};  // index in `files` of each batched path
  std::size_t batched = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (batching() && files[i].length < kHashBatchFileMax && batched < kHashBatchFiles) {
      paths[batched] = files[i].path;
      which[batched++] = i;
    } else {
      answers[i] = hash_hex(files[i].path, counter);
    }
  }
  if (batched == 0) return;

  std::array<std::int64_t, kHashBatchFiles> results{};
  if (!state_->batch->read(std::span(paths.data(), batched), std::span(results.data(), batched))) {
    // The ring was given up, and its slots with it.
    state_->batch.reset();
    if (state_->own_block == nullptr) state_->own_a_block();
    for (std::size_t k = 0; k < batched; ++k) answers[which[k]] = hash_hex(paths[k], counter);
    return;
  }
  // Every slot is digested before any file goes the whole way, whose reads use the slots' room.
  const unsigned char* const slots = state_->batch->slots();
  std::array<bool, kHashBatchFiles> again{};
  for (std::size_t k = 0; k < batched; ++k) {
    const std::size_t i = which[k];
    // A regular file's read stops short only at its end: all of it was read when it is as long as
    // last seen. Anything else goes the whole way again, its errors worded as there.
    again[k] = results[k] < 0 || static_cast<std::uint64_t>(results[k]) != files[i].length;
    if (again[k]) continue;
    if (!state_->digest.start()) {
      answers[i] = std::unexpected(unavailable().text);
      continue;
    }
    const auto length = static_cast<std::size_t>(results[k]);
    state_->digest.update(slots + k * BatchReads::kSlot, length);
    if (counter && length > 0) counter->fetch_add(length, std::memory_order_relaxed);
    answers[i] = state_->digest.finish_hex();
  }
  for (std::size_t k = 0; k < batched; ++k) {
    if (again[k]) answers[which[k]] = hash_hex(paths[k], counter);
  }
}

std::expected<std::string, FileHashError> file_sha256(const std::filesystem::path& path,
                                                      const FileHashOptions& options) {
  FileHasher hasher(options.block_size > 0 ? options.block_size : kFileHashBlock);
  return hasher.hash(path, options.counter);
}

std::expected<std::string, std::string> file_sha256_hex(const std::filesystem::path& path,
                                                        std::atomic<std::uint64_t>* counter) {
  return as_hex_answer(file_sha256(path, {.block_size = kInstallHashBlock, .counter = counter}));
}

}  // namespace orvex::hashing
