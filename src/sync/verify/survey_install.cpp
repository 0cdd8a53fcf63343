#include "sync/verify/survey_install.hpp"

#include <map>
#include <mutex>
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

// What the survey keeps of one file while the threads run: its finding, and, in the file's slot of
// the job list, its rel (missing, blank digest) or its whole job (to hash). A refusal's text is
// rare and kept aside by index.
struct SurveyedFile {
  Finding finding = Finding::missing;
  bool refused = false;
};

class Refusals {
 public:
  void note(std::size_t index, std::string text) {
    std::lock_guard lock(mutex_);
    texts_.emplace(index, std::move(text));
  }
  std::string take(std::size_t index) { return std::move(texts_[index]); }

 private:
  std::mutex mutex_;
  std::map<std::size_t, std::string> texts_;
};

SurveyedFile survey_file(const paths::ResolvedDirs& dirs, const records::ManifestFile& file, const FastPathTable& table,
                         HashJob& slot, Refusals& refusals, std::size_t index) {
  SurveyedFile surveyed;
  slot.rel = normalize_relative_path(file.path);
  // The common case, a regular file under plain folders, costs one metadata call relative to its
  // folder (opened once for the whole survey). A missing file under plain folders is missing.
  // Links and anything else take the join's full road and its texts.
  switch (const paths::PlainLook look = dirs.look(slot.rel); look.kind) {
    case paths::PlainLook::Kind::regular: {
      const FileStat on_disk = file_stat_of(look.info);
      surveyed.finding = file_finding(file, slot.rel, on_disk, table);
      if (surveyed.finding == Finding::to_hash) {
        slot.absolute = dirs.canonical_join(slot.rel);
        slot.expected_sha256 = file.sha256;
        slot.size = on_disk.size;
      }
      return surveyed;
    }
    case paths::PlainLook::Kind::absent:
      surveyed.finding = Finding::missing;
      return surveyed;
    case paths::PlainLook::Kind::special:
    case paths::PlainLook::Kind::full_road:
      break;
  }
  auto absolute = paths::safe_join_install_path(dirs.root(), slot.rel);
  if (!absolute) {
    surveyed.refused = true;
    refusals.note(index, std::move(absolute.error()));
    return surveyed;
  }
  // One metadata read serves the presence test, the fast path and the progress size: reading it
  // again a few instructions later would only cost a system call per file.
  const std::optional<FileStat> on_disk = stat_file(*absolute);
  surveyed.finding = file_finding(file, slot.rel, on_disk, table);
  if (surveyed.finding == Finding::to_hash) {
    slot.absolute = std::move(*absolute);
    slot.expected_sha256 = file.sha256;
    slot.size = on_disk->size;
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
  // Each file's slot of the job list holds what the survey found for it; the jobs to hash are then
  // closed up in place, so no second list of every file is made.
  InstallSurvey survey;
  survey.jobs.resize(files.size());
  std::vector<SurveyedFile> surveyed(files.size());
  Refusals refusals;
  const std::size_t chunk = files.size() < kParallelSurveyMin ? files.size() : hash_chunk_size(files.size(), processors);
  const paths::ResolvedDirs dirs{paths::ResolvedRoot(install_root)};
  runtime::parallel_for_each(files.size(), chunk, [&](std::size_t i) {
    surveyed[i] = survey_file(dirs, files[i], table, survey.jobs[i], refusals, i);
  });

  std::size_t kept = 0;
  for (std::size_t i = 0; i < surveyed.size(); ++i) {
    if (surveyed[i].refused) return std::unexpected(refusals.take(i));
    switch (surveyed[i].finding) {
      case Finding::missing:
        survey.missing.push_back(std::move(survey.jobs[i].rel));
        break;
      case Finding::blank_digest:
        survey.blank_digest.push_back(std::move(survey.jobs[i].rel));
        break;
      case Finding::trusted:
        break;
      case Finding::to_hash:
        if (kept != i) survey.jobs[kept] = std::move(survey.jobs[i]);
        ++kept;
        break;
    }
  }
  survey.jobs.resize(kept);
  survey.jobs.shrink_to_fit();
  return survey;
}

}  // namespace orvex::verify
