// The ZIP side of the unpacking, through libarchive's seekable reader (the central directory):
// entries are counted over the headers alone before anything is written, then unpacked in order.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include <fmt/format.h>

#include "base/error/try.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/text/path_text.hpp"
#include "game/java/archive_paths.hpp"
#include "game/java/extract_java_archive.hpp"
#include "game/java/extracted_file.hpp"

namespace orvex::java::detail {
namespace {

namespace fs = std::filesystem;

// Serves both as the block size given to libarchive and as the length of the buffer in
// ZipUnpacking. The byte limits are tested once per piece, so an entry that overruns is stopped
// within 8 KiB of inflated data.
constexpr std::size_t kZipPiece = 8 * 1024;

// Frees the reader but leaves the descriptor open, since archive_read_open_fd does not take it
// over. That lets two readers in turn use the one descriptor that extract_zip owns.
struct ArchiveFree {
  void operator()(::archive* a) const { archive_read_free(a); }
};
using ArchiveReader = std::unique_ptr<::archive, ArchiveFree>;

// libarchive returns null when no error text was set, and building a std::string from null is
// undefined, hence the fallback.
std::string error_of(::archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown archive error";
}

// A reader over the open file from its start.
std::expected<ArchiveReader, std::string> open_reader(int fd) {
  // The counting pass leaves the offset somewhere in the file, so each new reader rewinds first.
  // lseek returns the resulting offset, so anything but 0 is a failure; an input that cannot seek
  // ends here.
  if (::lseek(fd, 0, SEEK_SET) != 0) return std::unexpected(platform::os_error_text(errno));
  ArchiveReader reader(archive_read_new());
  if (!reader) return std::unexpected("out of memory");
  // Only the seekable ZIP format is registered, so a file in another format is not recognised,
  // even one that libarchive could otherwise read.
  archive_read_support_format_zip_seekable(reader.get());
  if (archive_read_open_fd(reader.get(), fd, kZipPiece) != ARCHIVE_OK) return std::unexpected(error_of(reader.get()));
  return reader;
}

// The name as stored: UTF-8 when the archive says so, else as the reader decodes it.
std::string stored_name(archive_entry* entry) {
  // The UTF-8 accessor gives null when the name cannot be converted; the raw bytes are then
  // decoded lossily, and an entry with no name at all yields an empty string.
  if (const char* utf8 = archive_entry_pathname_utf8(entry)) return utf8;
  if (const char* raw = archive_entry_pathname(entry)) return text::lossy_utf8(raw);
  return std::string();
}

// Expects backslashes already turned into slashes, because only "/" separates components here.
// True for an absolute name, a colon in second place as in "C:/x", or a component that is exactly
// "..".
bool suspicious(const std::string& converted) {
  if (converted.find('\0') != std::string::npos) return true;
  if (converted.starts_with("/")) return true;
  if (converted.size() >= 2 && converted[1] == ':') return true;
  std::size_t start = 0;
  // The index runs to size() inclusive so that the end of the text closes the last component. In
  // "jdk/.." the slash at 3 sets start to 4, and at i = 6 the piece of length 2 is found to be
  // "..". A name such as "a..b" passes, as whole components are compared.
  for (std::size_t i = 0; i <= converted.size(); ++i) {
    if (i < converted.size() && converted[i] != '/') continue;
    if (converted.compare(start, i - start, "..") == 0 && i - start == 2) return true;
    start = i + 1;
  }
  return false;
}

std::string traversal(const std::string& name) {
  return fmt::format("Entrée zip suspecte refusée (path traversal): {}", name);
}

// First pass: the headers only, so that an archive of too many entries costs no write.
std::expected<void, std::string> check_entry_count(int fd, const ArchiveLimits& limits) {
  // A libarchive reader only moves forward, so this pass has a reader of its own and the unpacking
  // opens another.
  auto counting = open_reader(fd);
  if (!counting) return std::unexpected(fmt::format("Invalid zip archive: {}", counting.error()));
  std::uint64_t count = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(counting->get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // Status codes fall as they get worse: a warning still leaves a usable header and is counted,
    // while a failed or fatal status ends the pass.
    if (rc < ARCHIVE_WARN) return std::unexpected(fmt::format("Invalid zip archive: {}", error_of(counting->get())));
    ++count;
  }
  // The limit itself is allowed: with the default, 50,000 entries pass and 50,001 are refused.
  // Folders count as entries too.
  if (count > limits.max_zip_entries) {
    return std::unexpected(fmt::format("Archive refusée : {} entrées (max {}).", count, limits.max_zip_entries));
  }
  return {};
}

// The second pass: the entries unpacked in order, the inflated bytes counted per entry and in all.
class ZipUnpacking {
 public:
  // Keeps a bare pointer and two references, so the reader, the destination and the limits must
  // outlive this object. One object must serve the whole archive, because total_ adds up across
  // entries.
  ZipUnpacking(::archive* a, const fs::path& destination, const ArchiveLimits& limits)
      : a_(a), destination_(destination), limits_(limits) {}

  // The entry whose header was just read: a folder made, a file written, or the whole unpacking
  // refused.
  std::expected<void, std::string> unpack(archive_entry* entry) {
    const std::string name = stored_name(entry);
    std::string converted = name;
    for (char& c : converted) {
      if (c == '\\') c = '/';
    }
    // Tested before the top folder is dropped, so a ".." in that first component is seen too. The
    // message shows the name as stored, not the converted one.
    if (suspicious(converted)) return std::unexpected(traversal(name));
    const std::string rest = drop_top_folder(converted);
    // Nothing is left of the name once the top folder is dropped, so there is nothing to create
    // and the entry counts as done.
    if (rest.empty()) return {};
    auto target = archive_safe_join(destination_, rest);
    if (!target) return std::unexpected(traversal(name));

    // The stored name still has its own separators, so both kinds of trailing slash mark a folder,
    // as does the entry's type.
    if (name.ends_with('/') || name.ends_with('\\') || archive_entry_filetype(entry) == AE_IFDIR) {
      if (auto made = make_unpacked_dirs(*target); !made) {
        return std::unexpected(fmt::format("Cannot create dir {}: {}", text::lossy_path_text(*target), made.error()));
      }
      return {};
    }
    // A negative size is raised to 0 first; cast directly, -1 would become the largest 64-bit
    // value and be refused as too big.
    const auto declared = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
    // An early refusal before a file is created. The declared size is only the archive's claim, so
    // write_data counts the real bytes again.
    if (declared > limits_.max_entry_bytes) {
      return std::unexpected(
          fmt::format("Entrée zip trop grande ({} > {} octets): {}", declared, limits_.max_entry_bytes, name));
    }
    // A ZIP may list a file before its folder, or never list the folder.
    if (auto made = make_unpacked_dirs(target->parent_path()); !made) {
      return std::unexpected(fmt::format("Cannot create parent dir: {}", made.error()));
    }
    // Only entries made on Unix carry permission bits; the reader gives the others 0644-like modes.
    auto file = ExtractedFile::create(*target, archive_entry_perm(entry));
    if (!file) {
      return std::unexpected(fmt::format("Cannot create file {}: {}", text::lossy_path_text(*target), file.error()));
    }
    return write_data(*file, name);
  }

 private:
  // The entry's data, piece by piece, under the entry's and the archive's limits.
  std::expected<void, std::string> write_data(ExtractedFile& file, const std::string& name) {
    std::uint64_t inflated = 0;
    for (;;) {
      const la_ssize_t n = archive_read_data(a_, buffer_.data(), buffer_.size());
      // Stricter than the header loops: every negative status ends the unpacking, a warning
      // included.
      if (n < 0) return std::unexpected(fmt::format("Read error in zip entry: {}", error_of(a_)));
      if (n == 0) return {};
      // Both counters grow before the piece is written, so the piece that crosses a limit never
      // reaches the disk, though earlier pieces stay in the file. By default an entry may inflate
      // to exactly 268,435,456 bytes, and four such entries reach the 1 GiB total exactly; one
      // byte more is refused.
      inflated += static_cast<std::uint64_t>(n);
      total_ += static_cast<std::uint64_t>(n);
      if (inflated > limits_.max_entry_bytes) {
        return std::unexpected(
            fmt::format("Décompression {} dépasse {} octets (zip bomb suspecté)", name, limits_.max_entry_bytes));
      }
      if (total_ > limits_.max_total_bytes) {
        return std::unexpected(
            fmt::format("Total décompressé dépasse {} octets (zip bomb suspecté)", limits_.max_total_bytes));
      }
      // Only the first n bytes belong to this read; the rest of the buffer is left from earlier
      // pieces or was never set.
      if (auto written = file.write(std::span(buffer_).first(static_cast<std::size_t>(n))); !written) {
        return std::unexpected(fmt::format("Write error: {}", written.error()));
      }
    }
  }

  ::archive* a_;
  const fs::path& destination_;
  const ArchiveLimits& limits_;
  std::uint64_t total_ = 0;
  std::array<std::byte, kZipPiece> buffer_;
};

}  // namespace

// Stops at the first error and removes nothing, so entries already unpacked remain in the
// destination for the caller to deal with.
std::expected<void, std::string> extract_zip(const fs::path& archive_path, const fs::path& destination,
                                             const ArchiveLimits& limits) {
  // Declared before the reader, so it is destroyed after it and the reader never outlives its
  // descriptor.
  platform::UniqueFd fd(::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(fmt::format("Cannot open archive: {}", platform::os_error_text(errno)));
  ORVEX_TRY(check_entry_count(fd.get(), limits));

  auto reader = open_reader(fd.get());
  if (!reader) return std::unexpected(fmt::format("Invalid zip archive: {}", reader.error()));
  ::archive* a = reader->get();
  ZipUnpacking unpacking(a, destination, limits);
  // The index only serves the error texts and starts at 0.
  for (std::uint64_t index = 0;; ++index) {
    archive_entry* entry = nullptr;
    const int rc = archive_read_next_header(a, &entry);
    if (rc == ARCHIVE_EOF) return {};
    if (rc < ARCHIVE_WARN) return std::unexpected(fmt::format("Cannot read zip entry {}: {}", index, error_of(a)));
    if (archive_entry_is_encrypted(entry)) {
      return std::unexpected(fmt::format("Cannot read zip entry {}: encrypted entry", index));
    }
    ORVEX_TRY(unpacking.unpack(entry));
  }
}

}  // namespace orvex::java::detail
