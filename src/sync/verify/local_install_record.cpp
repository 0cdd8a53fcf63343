#include "sync/verify/local_install_record.hpp"

#include "base/error/try.hpp"
#include "base/text/path_text.hpp"
#include "sync/paths/path_guards.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/read_file.hpp"
#include "base/records/rfc3339.hpp"
#include "base/text/unicode_trim.hpp"
#include "sync/verify/file_stat.hpp"
#include "sync/verify/relative_path.hpp"

namespace orvex::verify {

std::filesystem::path local_install_record_path(const std::filesystem::path& install_root) {
  return install_root / kLocalInstallRecordName;
}

std::expected<records::LocalInstallManifest, std::string> read_local_install_manifest(
    const std::filesystem::path& record_file) {
  const auto text = ORVEX_TRY(platform::read_whole_file(record_file));
  if (!text::is_valid_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return records::parse_local_install_manifest(text);
}

std::expected<void, std::string> write_local_install_manifest(const std::filesystem::path& record_file,
                                                             const records::ModpackManifest& manifest,
                                                             const std::filesystem::path& install_root,
                                                             std::span<const records::ManifestFile> files,
                                                             const platform::Clock& clock) {
  records::LocalInstallManifest record;
  record.manifestId = manifest.id;
  record.version = manifest.version;
  record.files.reserve(files.size());
  record.entries.reserve(files.size());
  const paths::ResolvedRoot root(install_root);
  for (const records::ManifestFile& file : files) {
    std::string rel = normalize_relative_path(file.path);
    // A path the join refuses still gets an entry; its time is then looked up beside the root.
    auto joined = paths::safe_join_install_path(root, file.path);
    const std::filesystem::path location = joined ? std::move(*joined) : install_root / rel;
    const auto stat = stat_file(location);

    records::LocalFileEntry entry;
    entry.path = rel;
    if (!text::trim_unicode_whitespace(file.sha256).empty()) entry.sha256 = file.sha256;
    entry.size = file.size;
    if (stat) entry.mtime = stat->mtime_seconds;
    entry.version = manifest.version;

    record.files.push_back(std::move(rel));
    record.entries.push_back(std::move(entry));
  }
  record.updatedAt = records::format_rfc3339(records::UtcTime::from(clock.now()), records::Rfc3339Form::offset);

  return platform::write_file_atomically(record_file, records::serialize_local_install_manifest(record));
}

}  // namespace orvex::verify
