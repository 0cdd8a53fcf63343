#include "sync/verify/local_install_record.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/error/try.hpp"
#include "base/json/writer.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "base/text/path_text.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/paths/resolved_dirs.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/read_file.hpp"
#include "base/records/rfc3339.hpp"
#include "base/text/unicode_trim.hpp"
#include "sync/verify/file_stat.hpp"
#include "sync/verify/relative_path.hpp"

namespace orvex::verify {

namespace {

// Below this many files the metadata reads stay on the calling thread.
constexpr std::size_t kParallelStatMin = 512;

}  // namespace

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
  // Each file's modification second, read on the bounded-parallel loop: through its folder's
  // descriptor for a regular file under plain folders, else at the join's answer (or, when the join
  // refuses, beside the root).
  std::vector<std::optional<std::uint64_t>> mtimes(files.size());
  {
    const paths::ResolvedDirs dirs{paths::ResolvedRoot(install_root)};
    const std::size_t threads = std::max<std::size_t>(runtime::available_processors().value_or(1), 1);
    const std::size_t chunk = files.size() < kParallelStatMin ? std::max<std::size_t>(files.size(), 1)
                                                              : (files.size() + threads - 1) / threads;
    runtime::parallel_for_each(files.size(), chunk, [&](std::size_t i) {
      const std::string rel = normalize_relative_path(files[i].path);
      if (const paths::PlainLook look = dirs.look(rel); look.kind == paths::PlainLook::Kind::regular) {
        mtimes[i] = file_stat_of(look.info).mtime_seconds;
        return;
      }
      auto joined = paths::safe_join_install_path(dirs.root(), files[i].path);
      const std::filesystem::path location = joined ? std::move(*joined) : install_root / rel;
      if (const auto stat = stat_file(location)) mtimes[i] = stat->mtime_seconds;
    });
  }

  // Written as the record's own writer writes a LocalInstallManifest, one entry at a time: the
  // record of a large install is never held whole beside its text.
  // Its room is made once, from the entries' own lengths and a frame a little wider than the
  // pretty layout's keys, commas and indents: growing it on the way would hold a large install's
  // text up to three times at the last growth.
  constexpr std::size_t kEntryFrame = 160;
  std::size_t room = 512 + manifest.id.size() + manifest.version.size();
  for (const records::ManifestFile& file : files) {
    room += 2 * file.path.size() + file.sha256.size() + manifest.version.size() + kEntryFrame;
  }
  std::string text;
  text.reserve(room);
  json::Writer w(text, json::Style::pretty);
  w.begin_object();
  w.key("manifestId");
  records::write(w, manifest.id);
  w.key("version");
  records::write(w, manifest.version);
  w.key("files");
  w.begin_array();
  for (const records::ManifestFile& file : files) records::write(w, normalize_relative_path(file.path));
  w.end_array();
  w.key("entries");
  w.begin_array();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const records::ManifestFile& file = files[i];
    records::LocalFileEntry entry;
    entry.path = normalize_relative_path(file.path);
    if (!text::trim_unicode_whitespace(file.sha256).empty()) entry.sha256 = file.sha256;
    entry.size = file.size;
    entry.mtime = mtimes[i];
    entry.version = manifest.version;
    records::write(w, entry);
  }
  w.end_array();
  w.key("updatedAt");
  records::write(w, records::format_rfc3339(records::UtcTime::from(clock.now()), records::Rfc3339Form::offset));
  w.end_object();
  mtimes = {};

  return platform::write_file_atomically(record_file, text);
}

}  // namespace orvex::verify
