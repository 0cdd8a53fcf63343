#include "base/hashing/file_sha256.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/codec/hex.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::hashing {

struct FileHasher::State {
  EVP_MD* fetched = nullptr;  // the provider's SHA-256, looked up once rather than at every file
  EVP_MD_CTX* ctx = nullptr;
  std::unique_ptr<unsigned char[]> block;
  std::size_t block_size = 0;

  ~State() {
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(fetched);
  }
};

FileHasher::FileHasher(std::size_t block_size) : state_(std::make_unique<State>()) {
  state_->block_size = block_size > 0 ? block_size : kInstallHashBlock;
  state_->block = std::make_unique_for_overwrite<unsigned char[]>(state_->block_size);
  state_->fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  state_->ctx = EVP_MD_CTX_new();
}

FileHasher::~FileHasher() = default;

std::expected<std::string, FileHashError> FileHasher::hash(const std::filesystem::path& path,
                                                           std::atomic<std::uint64_t>* counter) {
  return hash(path.c_str(), counter);
}

std::expected<std::string, FileHashError> FileHasher::hash(const char* path, std::atomic<std::uint64_t>* counter) {
  using Step = FileHashError::Step;
  platform::UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(FileHashError{Step::open, platform::os_error_text(errno)});

  const EVP_MD* md = state_->fetched ? state_->fetched : EVP_sha256();
  if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, md, nullptr) != 1) {
    return std::unexpected(FileHashError{Step::read, "SHA-256 unavailable"});
  }
  unsigned char* const block = state_->block.get();
  const std::size_t block_size = state_->block_size;
  bool advised = false;
  for (;;) {
    const ssize_t n = ::read(fd.get(), block, block_size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(FileHashError{Step::read, platform::os_error_text(errno)});
    }
    if (n == 0) break;
    EVP_DigestUpdate(state_->ctx, block, static_cast<std::size_t>(n));
    if (counter) counter->fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
    // Only a file longer than one block is worth the call that widens the read-ahead.
    if (!advised && static_cast<std::size_t>(n) == block_size) {
      ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
      advised = true;
    }
  }
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->ctx, digest, &length);
  return codec::encode_hex(std::span<const std::uint8_t>(digest, length));
}

std::expected<std::string, std::string> FileHasher::hash_hex(const std::filesystem::path& path,
                                                             std::atomic<std::uint64_t>* counter) {
  return hash_hex(path.c_str(), counter);
}

std::expected<std::string, std::string> FileHasher::hash_hex(const char* path, std::atomic<std::uint64_t>* counter) {
  auto digest = hash(path, counter);
  if (!digest) return std::unexpected(std::move(digest.error().text));
  return std::move(*digest);
}

std::expected<std::string, FileHashError> file_sha256(const std::filesystem::path& path,
                                                      const FileHashOptions& options) {
  FileHasher hasher(options.block_size > 0 ? options.block_size : kFileHashBlock);
  return hasher.hash(path, options.counter);
}

std::expected<std::string, std::string> file_sha256_hex(const std::filesystem::path& path,
                                                        std::atomic<std::uint64_t>* counter) {
  auto digest = file_sha256(path, {.block_size = kInstallHashBlock, .counter = counter});
  if (!digest) return std::unexpected(std::move(digest.error().text));
  return std::move(*digest);
}

}  // namespace orvex::hashing
