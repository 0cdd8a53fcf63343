#include "sync/bundle/write_entry_hashed.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

#include "base/codec/hex.hpp"
#include "base/platform/fd_write.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::bundle {

namespace {

std::unexpected<std::string> write_failure(const std::filesystem::path& temp_path, int error) {
  return std::unexpected(fmt::format("write {}: {}", temp_path.string(), platform::os_error_text(error)));
}

}  // namespace

std::expected<EntryWrite, std::string> write_entry_hashed(archive::ByteReader& entry, const std::filesystem::path& temp_path,
                                                          std::uint64_t expected_size) {
  // No following of a link planted under the temporary name.
  platform::UniqueFd fd(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd) return std::unexpected(fmt::format("create {}: {}", temp_path.string(), platform::os_error_text(errno)));

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return std::unexpected(std::string("SHA-256 unavailable"));
  }
  std::vector<std::byte> block(kEntryCopyBlock);
  std::uint64_t total = 0;
  for (;;) {
    auto n = entry.read(block);
    if (!n) return std::unexpected(fmt::format("read entry: {}", n.error()));
    if (*n == 0) break;
    // Checked before adding, so that a size near 2^64 cannot wrap the count.
    if (*n > expected_size - total) return SizeMismatch{};
    total += *n;
    EVP_DigestUpdate(ctx.get(), block.data(), *n);
    if (const int error =
            platform::write_all(fd.get(), std::string_view(reinterpret_cast<const char*>(block.data()), *n));
        error != 0) {
      return write_failure(temp_path, error);
    }
  }
  if (total != expected_size) return SizeMismatch{};
  // A failing close can be the first sign that written bytes did not reach the disk.
  if (::close(fd.release()) != 0) return write_failure(temp_path, errno);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  return EntryDigest{codec::encode_hex(std::span<const std::uint8_t>(digest, length))};
}

}  // namespace orvex::bundle
