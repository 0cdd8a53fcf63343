/*
 * Builds an archive through libzip, then corrects the entry times in the finished file. The order
 * is open, add_file for each entry, then finish, which closes the archive and hands the collected
 * times to put_dos_times. Added files must stay in place until finish, since their content is read
 * only there. The walk over a staging folder feeds add_file and stops at the first error.
 */
#include "app/support/zip_staging.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>

#include <ctime>
#include <system_error>

#include "base/error/try.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/records/rfc3339.hpp"
#include "base/text/path_text.hpp"

namespace orvex::support {

namespace fs = std::filesystem;

namespace {

// zlib's default: libzip's own default ("0") means level 9, much slower for little gain.
constexpr std::uint32_t kDeflateLevel = 6;
constexpr std::uint32_t kRegularFileMode = 0100644;

// The text is copied before zip_error_fini, which may free the storage that zip_error_strerror
// points to.
std::string error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

void ZipWriter::Discard::operator()(struct zip* archive) const { zip_discard(archive); }

// ZIP_TRUNCATE ignores the present content but does not create a file: without ZIP_CREATE, a
// missing path is an error.
std::expected<ZipWriter, std::string> ZipWriter::open(const fs::path& path) {
  int code = 0;
  struct zip* archive = zip_open(path.c_str(), ZIP_TRUNCATE, &code);
  if (archive == nullptr) return std::unexpected(error_text(code));
  return ZipWriter(archive, path);
}

std::expected<void, std::string> ZipWriter::add_file(const std::string& name, const fs::path& file,
                                                     std::chrono::system_clock::time_point modified) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_file_create(file.c_str(), 0, -1, &error);
  if (source == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected("Lecture fichier: " + text);
  }
  zip_error_fini(&error);
  const zip_int64_t index = zip_file_add(archive_.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  // A successful zip_file_add takes ownership of the source; only after a failure must it be freed
  // here.
  if (index < 0) {
    zip_source_free(source);
    return std::unexpected("Demarrage fichier zip: " + std::string(zip_strerror(archive_.get())));
  }
  const auto at = static_cast<zip_uint64_t>(index);
  const DosTime dos = dos_time(modified);
  // The upper 16 bits of the external attributes hold the Unix mode, so 0100644 (0x81A4) is stored
  // as 0x81A40000.
  if (zip_set_file_compression(archive_.get(), at, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
      zip_file_set_dostime(archive_.get(), at, dos.time, dos.date, 0) != 0 ||
      zip_file_set_external_attributes(archive_.get(), at, 0, ZIP_OPSYS_UNIX, kRegularFileMode << 16) != 0) {
    return std::unexpected("Demarrage fichier zip: " + std::string(zip_strerror(archive_.get())));
  }
  // Recorded only once the entry is fully set up. Position in this list must match position in the
  // central directory, because put_dos_times pairs them by index.
  times_.push_back(dos);
  return {};
}

std::expected<void, std::string> ZipWriter::finish() {
  // After a failed zip_close the handle is still owned: its error text can be read, and the
  // deleter discards it later. After success it must be released, or it would be freed twice.
  if (zip_close(archive_.get()) != 0) return std::unexpected(std::string(zip_strerror(archive_.get())));
  (void)archive_.release();  // zip_close freed it
  return put_dos_times(path_, times_);
}

namespace {

// ZIP numbers are little-endian; building them byte by byte works on any host order and alignment.
// Bytes 50 4b give 0x4b50.
std::uint16_t le16(const unsigned char* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }
std::uint32_t le32(const unsigned char* b) { return le16(b) | (static_cast<std::uint32_t>(le16(b + 2)) << 16); }

// Loops because pread may return fewer bytes than asked. An interrupted call is repeated, and an
// early end of file is given EIO so that the caller has an error to report.
bool read_at(int fd, void* out, std::size_t size, off_t at) {
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ssize_t got = ::pread(fd, p, size, at);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      if (got == 0) errno = EIO;
      return false;
    }
    p += got;
    size -= static_cast<std::size_t>(got);
    at += got;
  }
  return true;
}

bool write_at(int fd, const unsigned char* data, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, data, size, at);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
    at += put;
  }
  return true;
}

}  // namespace

// Walks the central directory and rewrites only entries whose stored time or date differs from the
// wanted one. The end record gives the entry count, directory size and directory offset; each
// central record then gives the offset of its local header.
std::expected<void, std::string> put_dos_times(const fs::path& archive, const std::vector<DosTime>& times) {
  const platform::UniqueFd fd(::open(archive.c_str(), O_RDWR | O_CLOEXEC));
  auto failed = [] { return std::unexpected(platform::os_error_text(errno)); };
  if (!fd) return failed();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return failed();
  // The archive has no comment: its end record is the last 22 bytes.
  unsigned char end[22];
  if (st.st_size < 22 || !read_at(fd.get(), end, sizeof end, st.st_size - 22)) return failed();
  if (le32(end) != 0x06054b50) return std::unexpected(std::string("no end of central directory"));
  const std::uint16_t count = le16(end + 10);
  const std::uint32_t size = le32(end + 12);
  const std::uint32_t offset = le32(end + 16);
  // With unequal counts, the pairing by index would put times on the wrong entries or read past
  // the list.
  if (count != times.size()) return std::unexpected(std::string("entry count differs"));
  std::vector<unsigned char> directory(size);
  if (!read_at(fd.get(), directory.data(), size, offset)) return failed();
  bool changed = false;
  for (std::size_t at = 0, i = 0; i < count; ++i) {
    if (at + 46 > directory.size() || le32(&directory[at]) != 0x02014b50) {
      return std::unexpected(std::string("bad central directory record"));
    }
    const DosTime want = times[i];
    // Time and date are adjacent in both headers, time first, so one four-byte write covers both:
    // at byte 12 of the central record and byte 10 of the local header.
    const unsigned char fields[4] = {static_cast<unsigned char>(want.time), static_cast<unsigned char>(want.time >> 8),
                                     static_cast<unsigned char>(want.date), static_cast<unsigned char>(want.date >> 8)};
    if (le16(&directory[at + 12]) != want.time || le16(&directory[at + 14]) != want.date) {
      const std::uint32_t local = le32(&directory[at + 42]);
      if (!write_at(fd.get(), fields, 4, static_cast<off_t>(offset + at + 12)) ||
          !write_at(fd.get(), fields, 4, static_cast<off_t>(local) + 10)) {
        return failed();
      }
      changed = true;
    }
    // A central record is 46 fixed bytes followed by name, extra field and comment. A 20-byte name
    // with neither of the others moves on by 66 bytes.
    at += 46 + le16(&directory[at + 28]) + le16(&directory[at + 30]) + le16(&directory[at + 32]);
  }
  if (changed && ::fsync(fd.get()) != 0) return failed();
  return {};
}

DosTime dos_time(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = static_cast<std::time_t>(records::UtcTime::from(t).seconds);
  std::tm utc{};
  // DOS years count from 1980, and tm_year from 1900, hence 80. The fallback date is 33: year 0,
  // month 1, day 1, since a zero month or day is not a valid date.
  if (::gmtime_r(&seconds, &utc) == nullptr || utc.tm_year < 80) return {0, (1 << 5) | 1};
  DosTime dos;
  // Seconds are halved to fit five bits: 13:45:31 gives 26624 + 1440 + 15 = 28079, which reads
  // back as 13:45:30.
  dos.time = static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
  // 2024-03-09 gives 44 * 512 + 3 * 32 + 9 = 22633.
  dos.date = static_cast<std::uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
  return dos;
}

std::expected<std::uint32_t, std::string> zip_staging_directory(ZipWriter& writer, const fs::path& dir,
                                                                std::string_view prefix, const platform::Clock& clock) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::unexpected("Lecture dossier temporaire: " + platform::os_error_text(ec));
  std::uint32_t count = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected("Entree: " + platform::os_error_text(ec));
    std::error_code status_ec;
    // A file whose type cannot be read is skipped without failing the walk, so it has an error
    // code separate from the iterator's.
    if (!it->is_regular_file(status_ec) || status_ec) continue;
    const std::string name = std::string(prefix) + "/" + text::lossy_utf8(it->path().filename().native());
    ORVEX_TRY(writer.add_file(name, it->path(), clock.now()));
    ++count;
  }
  // A failed increment can end the loop just as a finished listing does; this test keeps a partial
  // listing from being reported as complete.
  if (ec) return std::unexpected("Entree: " + platform::os_error_text(ec));
  return count;
}

std::expected<void, std::string> map_zip_finish_error(std::expected<void, std::string> finished) {
  if (!finished) return std::unexpected("Finalisation zip: " + finished.error());
  return {};
}

}  // namespace orvex::support
