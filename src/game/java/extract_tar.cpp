// The tar side of the unpacking: file -> 32 KiB gzip input -> tar entries.
#include <array>
#include <limits>

#include <fmt/format.h>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/text/path_text.hpp"
#include "game/java/archive_paths.hpp"
#include "game/java/extract_java_archive.hpp"
#include "game/java/extracted_file.hpp"
#include "base/archive/file_reader.hpp"
#include "base/archive/gzip_reader.hpp"
#include "base/archive/tar_entry_type.hpp"
#include "base/archive/tar_reader.hpp"

namespace orvex::java::detail {
namespace {

namespace fs = std::filesystem;
using archive::TarEntryType;

// Stops at the largest value instead of wrapping, since a wrapped total would look small and pass
// the cap. With b = 10, any a above the maximum minus 10 gives the maximum.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The path as a log line shows it: quoted, with quotes and backslashes escaped.
std::string debug_form(std::string_view path) {
  std::string out = "Some(\"";
  for (const char c : path) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\")";
}

// Tar's contiguous files hold ordinary data, so they are written like regular ones.
bool is_plain_file(TarEntryType type) { return type == TarEntryType::Regular || type == TarEntryType::Continuous; }

// Copies the data of the entry the reader stands on, so it must run before the next entry is asked
// for. A read of 0 bytes marks the end; an entry of 150,000 bytes needs at least three reads
// through the 64 KiB buffer.
std::expected<void, std::string> unpack_file(archive::TarReader& tar, const fs::path& target, mode_t mode) {
  ExtractedFile file = ORVEX_TRY(ExtractedFile::create(target, mode));
  std::array<std::byte, 64 * 1024> buffer;
  for (;;) {
    const std::size_t n = ORVEX_TRY(tar.data().read(buffer));
    if (n == 0) return {};
    ORVEX_TRY(file.write(std::span(buffer).first(n)));
  }
}

}  // namespace

std::expected<void, std::string> extract_tar(const fs::path& archive, const fs::path& destination,
                                             const ArchiveLimits& limits) {
  auto file = archive::FileReader::open(archive);
  if (!file) return std::unexpected(fmt::format("Cannot open archive: {}", file.error()));
  // Each reader is built on the one before it, so this order of declaration also has them
  // destroyed from the tar side back to the file.
  archive::GzipReader gzip(*file, kTarGzipInputBuffer);
  archive::TarReader tar(gzip);
  std::uint64_t total = 0;
  for (;;) {
    // Three outcomes: an error ends the unpacking, an empty value is the normal end of the
    // archive, and otherwise there is an entry to handle.
    auto next = tar.next_entry();
    if (!next) return std::unexpected(fmt::format("Tar entry error: {}", next.error()));
    if (!*next) return {};
    const archive::TarEntry& entry = **next;
    const std::string path_text = text::lossy_utf8(entry.path);

    // A link is never made: no later entry can then be written through one.
    if (entry.type == TarEntryType::Link || entry.type == TarEntryType::Symlink) {
      // Links are passed over before the path check, so one with an escaping path is logged
      // instead of ending the unpacking.
      log::warn(log::kJavaRuntimeTarget, "Tar entry lien ignoré: {}", debug_form(path_text));
      continue;
    }
    // Archive-wide pax attributes describe no file.
    if (entry.type == TarEntryType::XGlobalHeader) continue;

    // "jdk-21/bin/java" becomes "bin/java"; the entry of the top folder itself leaves nothing and
    // is skipped.
    const std::string rest = drop_top_folder(path_text);
    if (rest.empty()) continue;
    auto target = archive_safe_join(destination, rest);
    // One refused path ends the whole unpacking, and the test comes before folders are made as
    // well as files.
    if (!target) return std::unexpected(fmt::format("Entrée tar suspecte refusée (path traversal): {}", path_text));

    if (entry.type == TarEntryType::Directory) {
      if (auto made = make_unpacked_dirs(*target); !made) {
        return std::unexpected(fmt::format("Cannot create dir {}: {}", text::lossy_path_text(*target), made.error()));
      }
      continue;
    }
    // Devices, FIFOs, sparse files and unknown kinds are refused before anything is made for them.
    if (!is_plain_file(entry.type)) {
      return std::unexpected(fmt::format("Cannot unpack {}: type d'entrée non pris en charge ({})",
                                         text::lossy_path_text(*target),
                                         archive::tar_entry_type_name(entry.type, entry.type_flag)));
    }
    // Tests the declared size before any data is read; an entry exactly at the cap is accepted.
    if (entry.size > limits.max_entry_bytes) {
      return std::unexpected(
          fmt::format("Entrée tar trop grande ({} > {} octets): {}", entry.size, limits.max_entry_bytes, path_text));
    }
    // Only plain files count. With a total cap of 1000, files of 600 and 500 bytes stop at the
    // second, before it is created, because the sum is 1100.
    total = saturating_add(total, entry.size);
    if (total > limits.max_total_bytes) {
      return std::unexpected(fmt::format("Total tar décompressé > {} octets (bomb suspecté)", limits.max_total_bytes));
    }
    // A file's folder may have no entry of its own, or come later in the archive, so it is made
    // here.
    if (auto made = make_unpacked_dirs(target->parent_path()); !made) {
      return std::unexpected(fmt::format("Cannot create parent dir: {}", made.error()));
    }
    // A header without a usable mode falls back to 0644, readable by everyone and not executable.
    if (auto unpacked = unpack_file(tar, *target, static_cast<mode_t>(entry.mode.value_or(0644))); !unpacked) {
      return std::unexpected(
          fmt::format("Cannot unpack {}: {}", text::lossy_path_text(*target), unpacked.error()));
    }
  }
}

}  // namespace orvex::java::detail
