#include "base/hashing/file_sha256.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "base/codec/hex.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::hashing {

std::expected<std::string, FileHashError> file_sha256(const std::filesystem::path& path,
                                                      const FileHashOptions& options) {
  using Step = FileHashError::Step;
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(FileHashError{Step::open, platform::os_error_text(errno)});
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return std::unexpected(FileHashError{Step::read, "SHA-256 unavailable"});
  }
  // The common size stays on the stack: a whole-install verification hashes thousands of files.
  alignas(64) unsigned char small[kFileHashBlock];
  std::vector<unsigned char> large;
  unsigned char* block = small;
  std::size_t block_size = kFileHashBlock;
  if (options.block_size > kFileHashBlock) {
    large.resize(options.block_size);
    block = large.data();
    block_size = large.size();
  } else if (options.block_size > 0) {
    block_size = options.block_size;
  }
  for (;;) {
    const ssize_t n = ::read(fd.get(), block, block_size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(FileHashError{Step::read, platform::os_error_text(errno)});
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), block, static_cast<std::size_t>(n));
    if (options.counter) options.counter->fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
  }
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  return codec::encode_hex(std::span<const std::uint8_t>(digest, length));
}

std::expected<std::string, std::string> file_sha256_hex(const std::filesystem::path& path,
                                                        std::atomic<std::uint64_t>* counter) {
  auto digest = file_sha256(path, {.counter = counter});
  if (!digest) return std::unexpected(std::move(digest.error().text));
  return std::move(*digest);
}

}  // namespace orvex::hashing
