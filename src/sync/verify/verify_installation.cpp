#include "sync/verify/verify_installation.hpp"

#include <atomic>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sync/paths/path_guards.hpp"
#include "base/records/rfc3339.hpp"
#include "base/text/unicode_trim.hpp"
#include "sync/verify/chunked_for_each.hpp"
#include "sync/verify/file_stat.hpp"
#include "sync/verify/hash_job.hpp"
#include "sync/verify/local_install_record.hpp"
#include "sync/verify/manifest_paths.hpp"
#include "sync/verify/platform_files.hpp"
#include "sync/verify/relative_path.hpp"

namespace orvex::verify {

namespace {

struct RecordedFile {
  std::uint64_t size;
  std::uint64_t mtime;
};
using FastPathTable = std::unordered_map<std::string, RecordedFile>;

// Entries with both a size and a time; a later duplicate replaces an earlier one.
FastPathTable fast_path_table(const records::LocalInstallManifest& record) {
  FastPathTable table;
  table.reserve(record.entries.size());
  for (const records::LocalFileEntry& entry : record.entries) {
    if (!entry.size || !entry.mtime) continue;
    table.insert_or_assign(normalize_relative_path(entry.path), RecordedFile{*entry.size, *entry.mtime});
  }
  return table;
}

bool trusted_by_record(const FastPathTable& table, const std::string& rel, const records::ManifestFile& file,
                       const FileStat& on_disk) {
  if (table.empty()) return false;
  const auto found = table.find(rel);
  if (found == table.end() || found->second.size != file.size) return false;
  return on_disk.mtime_seconds && on_disk.size == found->second.size && *on_disk.mtime_seconds == found->second.mtime;
}

// Below this many platform files the joins run on the caller's thread alone: starting threads
// would cost more than it saves.
constexpr std::size_t kParallelSurveyMin = 512;

// What the install holds for one platform file, before any hashing.
struct FileSurvey {
  enum class Finding { refused, missing, blank_digest, trusted, to_hash } finding = Finding::refused;
  std::string rel;
  std::string error;  // refused: the join's text
  HashJob job;        // to_hash
};

FileSurvey survey_file(const std::filesystem::path& install_root, const records::ManifestFile& file,
                       const FastPathTable& table) {
  FileSurvey survey;
  survey.rel = normalize_relative_path(file.path);
  auto absolute = paths::safe_join_install_path(install_root, survey.rel);
  if (!absolute) {
    survey.error = std::move(absolute.error());
    return survey;
  }
  // One metadata read serves the presence test, the fast path and the progress size: reading it
  // again a few instructions later would only cost a system call per file.
  const std::optional<FileStat> on_disk = stat_file(*absolute);
  if (!on_disk) {
    survey.finding = FileSurvey::Finding::missing;
  } else if (text::trim_unicode_whitespace(file.sha256).empty()) {
    survey.finding = FileSurvey::Finding::blank_digest;
  } else if (trusted_by_record(table, survey.rel, file, *on_disk)) {
    survey.finding = FileSurvey::Finding::trusted;
  } else {
    survey.finding = FileSurvey::Finding::to_hash;
    survey.job = HashJob{survey.rel, std::move(*absolute), file.sha256, on_disk->size};
  }
  return survey;
}

std::string now_text(const platform::Clock& clock) {
  return records::format_rfc3339(records::UtcTime::from(clock.now()), records::Rfc3339Form::offset);
}

}  // namespace

std::expected<records::VerificationResult, std::string> verify_installation(
    const records::ModpackManifest& manifest, const std::filesystem::path& install_root, std::string_view platform,
    bool fast_path, const VerifyProgress& progress, const VerifyEnvironment& environment) {
  const std::vector<records::ManifestFile> files = platform_files(manifest, platform);
  records::VerificationResult result;

  if (!exists_readable(install_root)) {
    result.missing.reserve(files.size());
    for (const records::ManifestFile& file : files) result.missing.push_back(normalize_relative_path(file.path));
    result.checkedAt = now_text(*environment.clock);
    result.valid = files.empty();
    return result;
  }

  const std::filesystem::path record_file = local_install_record_path(install_root);
  // Read once and used twice (the fast path, then the stale list): a large record takes a few
  // milliseconds to parse.
  std::optional<std::expected<records::LocalInstallManifest, std::string>> record;
  FastPathTable table;
  if (fast_path && exists_readable(record_file)) {
    record = read_local_install_manifest(record_file);
    // An unreadable record only costs the shortcut here; the stale list below reports it.
    if (*record) table = fast_path_table(**record);
  }

  // The joins and metadata reads cost a few system calls per file, which dominate a verification
  // that the record mostly vouches for: large installs spread them over the hashing threads' budget.
  const std::optional<std::size_t> processors =
      environment.processors ? *environment.processors : available_processors();
  std::vector<FileSurvey> surveys(files.size());
  const std::size_t survey_chunk =
      files.size() < kParallelSurveyMin ? files.size() : hash_chunk_size(files.size(), processors);
  chunked_for_each(files.size(), survey_chunk,
                   [&](std::size_t i) { surveys[i] = survey_file(install_root, files[i], table); });

  std::vector<HashJob> jobs;
  std::vector<std::string> blank_digest;
  for (FileSurvey& survey : surveys) {
    switch (survey.finding) {
      case FileSurvey::Finding::refused:
        return std::unexpected(std::move(survey.error));
      case FileSurvey::Finding::missing:
        result.missing.push_back(std::move(survey.rel));
        break;
      case FileSurvey::Finding::blank_digest:
        blank_digest.push_back(std::move(survey.rel));
        break;
      case FileSurvey::Finding::trusted:
        break;
      case FileSurvey::Finding::to_hash:
        jobs.push_back(std::move(survey.job));
        break;
    }
  }
  result.corrupted = std::move(blank_digest);

  std::uint64_t total = 0;
  for (const HashJob& job : jobs) total += job.size;
  if (progress) progress(0, total);
  if (!jobs.empty()) {
    std::atomic<std::uint64_t> counter{0};
    auto differing = hash_files_parallel(jobs, hash_chunk_size(jobs.size(), processors), counter, total, progress,
                                         environment.hooks);
    if (!differing) return std::unexpected(std::move(differing.error()));
    for (std::string& rel : *differing) result.corrupted.push_back(std::move(rel));
  }
  if (progress) progress(total, total);

  if (record || exists_readable(record_file)) {
    if (!record) record = read_local_install_manifest(record_file);
    if (!*record) return std::unexpected(std::move(record->error()));
    const ManifestPathSet current = collect_manifest_paths(files);
    for (std::string& text : (*record)->files) {
      if (current.contains(text)) continue;
      // Joined the way the install joins read it (backslash as "/"), so the removal that follows
      // deletes exactly what is listed here.
      if (exists_readable(install_root / normalize_relative_path(text))) result.stale.push_back(std::move(text));
    }
  }

  result.checkedAt = now_text(*environment.clock);
  result.valid = result.missing.empty() && result.corrupted.empty();
  return result;
}

}  // namespace orvex::verify
