#include "app/support/zip_staging.hpp"

#include <zip.h>

#include <ctime>
#include <system_error>

#include "base/platform/os_error.hpp"
#include "base/records/rfc3339.hpp"
#include "base/text/path_text.hpp"

namespace orvex::support {

namespace fs = std::filesystem;

namespace {

// zlib's default: libzip's own default ("0") means level 9, much slower for little gain.
constexpr std::uint32_t kDeflateLevel = 6;
constexpr std::uint32_t kRegularFileMode = 0100644;

std::string error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

void ZipWriter::Discard::operator()(struct zip* archive) const { zip_discard(archive); }

std::expected<ZipWriter, std::string> ZipWriter::open(const fs::path& path) {
  int code = 0;
  struct zip* archive = zip_open(path.c_str(), ZIP_TRUNCATE, &code);
  if (archive == nullptr) return std::unexpected(error_text(code));
  return ZipWriter(archive);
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
  if (index < 0) {
    zip_source_free(source);
    return std::unexpected("Demarrage fichier zip: " + std::string(zip_strerror(archive_.get())));
  }
  const auto at = static_cast<zip_uint64_t>(index);
  const DosTime dos = dos_time(modified);
  if (zip_set_file_compression(archive_.get(), at, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
      zip_file_set_dostime(archive_.get(), at, dos.time, dos.date, 0) != 0 ||
      zip_file_set_external_attributes(archive_.get(), at, 0, ZIP_OPSYS_UNIX, kRegularFileMode << 16) != 0) {
    return std::unexpected("Demarrage fichier zip: " + std::string(zip_strerror(archive_.get())));
  }
  return {};
}

std::expected<void, std::string> ZipWriter::finish() {
  if (zip_close(archive_.get()) != 0) return std::unexpected(std::string(zip_strerror(archive_.get())));
  (void)archive_.release();  // zip_close freed it
  return {};
}

DosTime dos_time(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = static_cast<std::time_t>(records::UtcTime::from(t).seconds);
  std::tm utc{};
  if (::gmtime_r(&seconds, &utc) == nullptr || utc.tm_year < 80) return {0, (1 << 5) | 1};
  DosTime dos;
  dos.time = static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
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
    if (!it->is_regular_file(status_ec) || status_ec) continue;
    const std::string name = std::string(prefix) + "/" + install::lossy_utf8(it->path().filename().native());
    if (auto added = writer.add_file(name, it->path(), clock.now()); !added) return std::unexpected(added.error());
    ++count;
  }
  if (ec) return std::unexpected("Entree: " + platform::os_error_text(ec));
  return count;
}

std::expected<void, std::string> map_zip_finish_error(std::expected<void, std::string> finished) {
  if (!finished) return std::unexpected("Finalisation zip: " + finished.error());
  return {};
}

}  // namespace orvex::support
