#include "sync/verify/survey_install.hpp"

#include <utility>

#include "base/runtime/parallel_chunks.hpp"
#include "base/text/unicode_trim.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/paths/resolved_dirs.hpp"
#include "sync/verify/hash_files_parallel.hpp"
#include "sync/verify/relative_path.hpp"

namespace orvex::verify {

namespace {

// Below this many platform files the joins run on the caller's thread alone: starting threads
// would cost more than it saves.
constexpr std::size_t kParallelSurveyMin = 512;

struct SurveyedFile {
  bool refused = true;
  Finding finding = Finding::missing;
  std::string rel;
  std::string error;  // refused: the join's text
  HashJob job;        // to_hash
};

SurveyedFile survey_file(const paths::ResolvedDirs& dirs, const records::ManifestFile& file, const FastPathTable& table) {
  SurveyedFile surveyed;
  surveyed.rel = normalize_relative_path(file.path);
  // The common case, a regular file under plain folders, costs one metadata call relative to its
  // folder (opened once for the whole survey). A missing file under plain folders is missing.
  // Links and anything else take the join's full road and its texts.
  switch (const paths::PlainLook look = dirs.look(surveyed.rel); look.kind) {
    case paths::PlainLook::Kind::regular: {
      surveyed.refused = false;
      const FileStat on_disk = file_stat_of(look.info);
      surveyed.finding = file_finding(file, surveyed.rel, on_disk, table);
      if (surveyed.finding == Finding::to_hash) {
        surveyed.job = HashJob{surveyed.rel, dirs.canonical_join(surveyed.rel), file.sha256, on_disk.size};
      }
      return surveyed;
    }
    case paths::PlainLook::Kind::absent:
      surveyed.refused = false;
      surveyed.finding = Finding::missing;
      return surveyed;
    case paths::PlainLook::Kind::special:
    case paths::PlainLook::Kind::full_road:
      break;
  }
  auto absolute = paths::safe_join_install_path(dirs.root(), surveyed.rel);
  if (!absolute) {
    surveyed.error = std::move(absolute.error());
    return surveyed;
  }
  surveyed.refused = false;
  // One metadata read serves the presence test, the fast path and the progress size: reading it
  // again a few instructions later would only cost a system call per file.
  const std::optional<FileStat> on_disk = stat_file(*absolute);
  surveyed.finding = file_finding(file, surveyed.rel, on_disk, table);
  if (surveyed.finding == Finding::to_hash) {
    surveyed.job = HashJob{surveyed.rel, std::move(*absolute), file.sha256, on_disk->size};
  }
  return surveyed;
}

}  // namespace

Finding file_finding(const records::ManifestFile& file, const std::string& rel, const std::optional<FileStat>& on_disk,
                     const FastPathTable& table) {
  if (!on_disk) return Finding::missing;
  if (text::trim_unicode_whitespace(file.sha256).empty()) return Finding::blank_digest;
  if (trusted_by_record(table, rel, file.size, file.sha256, *on_disk)) return Finding::trusted;
  return Finding::to_hash;
}

std::expected<InstallSurvey, std::string> survey_install(std::span<const records::ManifestFile> files,
                                                         const std::filesystem::path& install_root,
                                                         const FastPathTable& table,
                                                         std::optional<std::size_t> processors) {
  // The joins and metadata reads cost a few system calls per file, which dominate a verification
  // that the record mostly vouches for: large installs spread them over the hashing threads' budget.
  std::vector<SurveyedFile> surveyed(files.size());
  const std::size_t chunk = files.size() < kParallelSurveyMin ? files.size() : hash_chunk_size(files.size(), processors);
  const paths::ResolvedDirs dirs{paths::ResolvedRoot(install_root)};
  runtime::parallel_for_each(files.size(), chunk, [&](std::size_t i) { surveyed[i] = survey_file(dirs, files[i], table); });

  InstallSurvey survey;
  for (SurveyedFile& file : surveyed) {
    if (file.refused) return std::unexpected(std::move(file.error));
    switch (file.finding) {
      case Finding::missing:
        survey.missing.push_back(std::move(file.rel));
        break;
      case Finding::blank_digest:
        survey.blank_digest.push_back(std::move(file.rel));
        break;
      case Finding::trusted:
        break;
      case Finding::to_hash:
        survey.jobs.push_back(std::move(file.job));
        break;
    }
  }
  return survey;
}

}  // namespace orvex::verify
