/*
 * Reads a compressed tar once, front to back, and copies the one matching entry to a new file
 * without holding the archive in memory. Bytes go from the file reader through the gzip, budget
 * and tar readers into a fixed buffer, then to the descriptor held by the staged file. Reading
 * goes on after the match, so a second match or a broken later part still fails the whole
 * extraction. The staged file deletes the target on every return before finish() has succeeded.
 */
#include "app/update/launcher_archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <optional>
#include <system_error>

#include "base/error/try.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/fd_write.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/remove_quietly.hpp"
#include "base/platform/unique_fd.hpp"
#include "sync/bundle/capped_reader.hpp"
#include "sync/bundle/decompression_budget.hpp"
#include "base/archive/file_reader.hpp"
#include "base/archive/gzip_reader.hpp"
#include "base/archive/tar_reader.hpp"

namespace orvex::update {

namespace fs = std::filesystem;

namespace {

ArchiveFailure invalid(std::string text) { return {ArchiveFailure::Kind::invalid, std::move(text)}; }
ArchiveFailure unwritable(std::string text) { return {ArchiveFailure::Kind::unwritable, std::move(text)}; }

// The target file while it is being written: removed unless the extraction gets through.
class StagedFile {
 public:
  explicit StagedFile(fs::path path) : path_(std::move(path)) {}
  // A path that create() could not open is left alone: with O_EXCL it may be a file that was there
  // before.
  ~StagedFile() {
    fd_.reset();
    if (!kept_ && created_) platform::remove_quietly(path_);
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  std::expected<void, ArchiveFailure> create(mode_t mode) {
    // O_EXCL turns an existing target into an error. The 0777 mask drops the file type, setuid,
    // setgid and sticky bits, so a caller may pass a whole st_mode.
    fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 0777));
    if (!fd_) return std::unexpected(unwritable(fmt::format("open {}: {}", path_.string(), platform::os_error_text(errno))));
    // Set before fchmod, so that a failed chmod still gets the new file removed.
    created_ = true;
    // The mode exactly, whatever the umask.
    if (::fchmod(fd_.get(), mode & 0777) != 0) {
      return std::unexpected(unwritable(fmt::format("chmod {}: {}", path_.string(), platform::os_error_text(errno))));
    }
    return {};
  }
  int fd() const { return fd_.get(); }
  bool created() const { return created_; }

  std::expected<void, ArchiveFailure> finish() {
    if (::fsync(fd_.get()) != 0) {
      return std::unexpected(unwritable(fmt::format("fsync {}: {}", path_.string(), platform::os_error_text(errno))));
    }
    fd_.reset();
    if (auto synced = platform::sync_directory(path_.parent_path()); !synced) {
      return std::unexpected(unwritable(fmt::format("fsync {}: {}", path_.parent_path().string(), synced.error())));
    }
    // Set last: if either flush fails, the destructor still deletes the file.
    kept_ = true;
    return {};
  }

 private:
  fs::path path_;
  platform::UniqueFd fd_;
  bool created_ = false;
  bool kept_ = false;
};

}  // namespace

// Exactly one folder level is accepted: "./app/orvex-ulmar-launcher" passes, while the bare name,
// "/orvex-ulmar-launcher" and "a/b/orvex-ulmar-launcher" do not.
bool is_launcher_entry_path(std::string_view path) {
  while (path.starts_with("./")) path.remove_prefix(2);
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view top = path.substr(0, slash);
  if (top.empty() || top == "." || top == "..") return false;
  return path.substr(slash + 1) == kLauncherExecutableName;
}

std::expected<void, ArchiveFailure> extract_launcher_executable(const fs::path& archive, const fs::path& target,
                                                                mode_t mode, std::uint64_t cap) {
  auto file = archive::FileReader::open(archive);
  if (!file) return std::unexpected(invalid(fmt::format("open {}: {}", archive.string(), file.error())));
  archive::GzipReader gzip(*file);
  // The slack leaves room beyond the entry's own bytes for tar headers and other entries. The sum
  // saturates, since wrapping round would turn a huge cap into a tiny budget.
  const std::uint64_t budget = bundle::saturating_add(cap, bundle::kBudgetSlack);
  bundle::CappedReader capped(gzip, budget);
  archive::TarReader tar(capped);
  const auto unpack_error = [&](const std::string& text) {
    // With the budget used up, the limit is named as the cause instead of the reader's own error
    // text.
    if (capped.remaining() == 0) return invalid(fmt::format("the archive unpacks to more than {} bytes", budget));
    return invalid(text);
  };

  StagedFile staged(target);
  std::array<std::byte, 64 * 1024> buffer;
  while (true) {
    auto entry = tar.next_entry();
    if (!entry) return std::unexpected(unpack_error(entry.error()));
    if (!*entry) break;
    if ((*entry)->type != archive::TarEntryType::Regular || !is_launcher_entry_path((*entry)->path)) continue;
    if (staged.created()) return std::unexpected(invalid(fmt::format("{} appears twice", (*entry)->path)));
    // The size in the tar header is tested before the file is created, so an oversized entry
    // writes nothing.
    if ((*entry)->size > cap) {
      return std::unexpected(invalid(fmt::format("{} holds more than {} bytes", (*entry)->path, cap)));
    }
    ORVEX_TRY(staged.create(mode));
    while (true) {
      auto count = tar.data().read(buffer);
      if (!count) return std::unexpected(unpack_error(count.error()));
      if (*count == 0) break;
      const std::string_view piece(reinterpret_cast<const char*>(buffer.data()), *count);
      if (int error = platform::write_all(staged.fd(), piece); error != 0) {
        return std::unexpected(unwritable(fmt::format("write {}: {}", target.string(), platform::os_error_text(error))));
      }
    }
  }
  if (!staged.created()) {
    return std::unexpected(invalid(fmt::format("no <folder>/{} in the archive", kLauncherExecutableName)));
  }
  return staged.finish();
}

}  // namespace orvex::update
