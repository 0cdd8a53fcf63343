#include "sync/bundle/write_entry_hashed.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "base/hashing/sha256_stream.hpp"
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

  hashing::Sha256Stream digest;
  if (!digest.start()) return std::unexpected(std::string("SHA-256 unavailable"));
  std::vector<std::byte> block(kEntryCopyBlock);
  std::uint64_t total = 0;
  for (;;) {
    auto n = entry.read(block);
    if (!n) return std::unexpected(fmt::format("read entry: {}", n.error()));
    if (*n == 0) break;
    // Checked before adding, so that a size near 2^64 cannot wrap the count.
    if (*n > expected_size - total) return SizeMismatch{};
    total += *n;
    digest.update(block.data(), *n);
    if (const int error =
            platform::write_all(fd.get(), std::string_view(reinterpret_cast<const char*>(block.data()), *n));
        error != 0) {
      return write_failure(temp_path, error);
    }
  }
  if (total != expected_size) return SizeMismatch{};
  // A failing close can be the first sign that written bytes did not reach the disk.
  if (::close(fd.release()) != 0) return write_failure(temp_path, errno);
  return EntryDigest{digest.finish_hex()};
}

}  // namespace orvex::bundle
