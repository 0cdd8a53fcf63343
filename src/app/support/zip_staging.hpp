// Packing a report's staging folder into its ZIP archive (libzip).
//
// Each regular file becomes "{prefix}/{name}": deflate at zlib's default level 6, Unix mode 0100644,
// the DOS time of the clock's UTC fields when it is added. Entries are file sources that libzip
// reads only when the archive is finished, one at a time, into a temporary file that then replaces
// the archive.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform/clock.hpp"

struct zip;

namespace orvex::support {

// An open archive writer; dropped without finishing, it discards what was added.
class ZipWriter {
 public:
  // Opens `path` (an existing file, replaced) for writing. Fails with libzip's text.
  static std::expected<ZipWriter, std::string> open(const std::filesystem::path& path);

  // Adds a file entry read at finish(). Fails with "Lecture fichier: {}" when the file cannot be
  // opened, "Demarrage fichier zip: {}" when the entry cannot be set up.
  std::expected<void, std::string> add_file(const std::string& name, const std::filesystem::path& file,
                                            std::chrono::system_clock::time_point modified);

  // Writes the archive (central directory, temporary file renamed over the archive). The error is
  // libzip's text, or the system's when the entry times cannot be put right.
  std::expected<void, std::string> finish();

  // The DOS date and time (two-second steps) of an instant's UTC fields; years before 1980 give
  // 1980-01-01 00:00.
  struct DosTime {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
  };

 private:
  struct Discard {
    void operator()(struct zip* archive) const;
  };
  ZipWriter(struct zip* archive, std::filesystem::path path) : archive_(archive), path_(std::move(path)) {}
  std::unique_ptr<struct zip, Discard> archive_;
  std::filesystem::path path_;
  std::vector<DosTime> times_;  // per entry, in the order added
};

using DosTime = ZipWriter::DosTime;
DosTime dos_time(std::chrono::system_clock::time_point t);

// Writes `times` (one per entry, in central-directory order) into the local and central headers of a
// finished archive where they differ. libzip keeps an entry's time as a local time_t, so a UTC time
// that names an hour the local clock skips comes back an hour off. Fails with the system's text.
std::expected<void, std::string> put_dos_times(const std::filesystem::path& archive, const std::vector<DosTime>& times);

// Every regular file of `dir` (links followed; folders and failed tests skipped) as "{prefix}/{name}".
// Answers the count, or "Lecture dossier temporaire: {}", "Entree: {}" or an add_file error.
std::expected<std::uint32_t, std::string> zip_staging_directory(ZipWriter& writer, const std::filesystem::path& dir,
                                                                std::string_view prefix, const platform::Clock& clock);

// "Finalisation zip: {}" around a failure to finish; a finished archive passes through.
std::expected<void, std::string> map_zip_finish_error(std::expected<void, std::string> finished);

}  // namespace orvex::support
