#include "sync/verify/survey_install.hpp"

#include <atomic>
#include <list>
#include <utility>

#include "base/runtime/parallel_chunks.hpp"
#include "base/text/unicode_trim.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/paths/resolved_dirs.hpp"
#include "sync/verify/hash_files_parallel.hpp"
#include "sync/verify/platform_files.hpp"
#include "sync/verify/relative_path.hpp"

namespace orvex::verify {

namespace {

// Below this many platform files the joins run on the caller's thread alone: starting threads
// would cost more than it saves.
constexpr std::size_t kParallelSurveyMin = 512;
// The files are taken by blocks of consecutive files, whichever thread is free taking the next.
constexpr std::size_t kSurveyBlock = 256;

// What one block of consecutive files found, each list in manifest order.
struct SurveyBlock {
  std::vector<std::string> missing;
  std::vector<std::string> blank_digest;
  std::vector<HashJob> jobs;
  std::list<std::string> turned_paths;  // what the block's jobs with a turned path view
  std::optional<std::string> refusal;   // the join's text for the block's first refused path
};

// The rule of file_finding, the record's file for it already found (none: not in the record).
Finding finding_of(const records::ManifestFile& file, const std::optional<FileStat>& on_disk,
                   const RecordedFile* recorded) {
  if (!on_disk) return Finding::missing;
  if (text::trim_unicode_whitespace(file.sha256).empty()) return Finding::blank_digest;
  if (trusted_by_record(recorded, file.size, file.sha256, *on_disk)) return Finding::trusted;
  return Finding::to_hash;
}

// The folder of each file, gathered before the survey's threads start: a long list in a few
// consecutive parts, each on a thread of its own, whose folders are then added to the whole list
// once each rather than once per file.
class FileFolders {
 public:
  FileFolders(std::span<const records::ManifestFile* const> files, std::size_t parts)
      : part_size_(std::max<std::size_t>(1, (files.size() + parts - 1) / std::max<std::size_t>(parts, 1))),
        local_(files.size()) {
    std::vector<paths::FolderTable::Folders> gathered((files.size() + part_size_ - 1) / part_size_);
    runtime::parallel_chunks(gathered.size(), [&](std::size_t part) {
      std::string scratch;
      const std::size_t end = std::min(files.size(), (part + 1) * part_size_);
      for (std::size_t i = part * part_size_; i < end; ++i) {
        std::string_view rel = files[i]->path;
        if (rel.find('\\') != std::string_view::npos) {
          scratch = normalize_relative_path(rel);
          rel = scratch;
        }
        local_[i] = gathered[part].add(rel);
      }
    });
    for (const paths::FolderTable::Folders& part : gathered) to_whole_.push_back(whole_.absorb(part));
  }

  // Every folder met, for the table.
  paths::FolderTable::Folders take_whole() { return std::move(whole_); }
  // The file's folder in that list.
  paths::FolderTable::Id of(std::size_t file) const {
    const paths::FolderTable::Id local = local_[file];
    return local == paths::FolderTable::kFullRoad ? local : to_whole_[file / part_size_][local];
  }

 private:
  std::size_t part_size_;
  std::vector<paths::FolderTable::Id> local_;  // by file, in its part's list
  std::vector<std::vector<paths::FolderTable::Id>> to_whole_;  // by part, by Id in its list
  paths::FolderTable::Folders whole_;
};

// Surveys the file at `position` into its block; false once the block holds a refusal.
bool survey_file(const paths::FolderTable& dirs, paths::FolderTable::Id folder, const records::ManifestFile& file,
                 std::size_t position, const FastPathTable& table, std::string& scratch, SurveyBlock& block) {
  // The rel is the manifest's text itself unless it has a "\" to turn.
  std::string_view rel = file.path;
  const bool turned = rel.find('\\') != std::string_view::npos;
  if (turned) {
    scratch = normalize_relative_path(rel);
    rel = scratch;
  }
  // Looked up whatever the file's finding: the stale list then knows every rel the survey saw.
  const RecordedFile* recorded = table.find_noting(rel, position);
  auto add = [&](Finding finding, std::string absolute, std::uint64_t size) {
    switch (finding) {
      case Finding::missing: block.missing.emplace_back(rel); break;
      case Finding::blank_digest: block.blank_digest.emplace_back(rel); break;
      case Finding::trusted: break;
      case Finding::to_hash: {
        // The job views the manifest's path, or a copy of the turned one that the survey keeps.
        const std::string_view job_rel = turned ? std::string_view(block.turned_paths.emplace_back(rel)) : rel;
        block.jobs.push_back(HashJob{job_rel, std::move(absolute), file.sha256, size});
        break;
      }
    }
  };
  // The common case, a regular file under plain folders, costs one metadata call relative to its
  // folder (opened once for the whole survey, before its threads start). A file the table finds
  // missing is missing. Links and anything else take the join's full road and its texts.
  switch (const paths::PlainLook look = dirs.look(folder, rel); look.kind) {
    case paths::PlainLook::Kind::regular: {
      const FileStat on_disk = file_stat_of(look.info);
      const Finding finding = finding_of(file, on_disk, recorded);
      add(finding, finding == Finding::to_hash ? dirs.canonical_join_text(rel) : std::string(), on_disk.size);
      return true;
    }
    case paths::PlainLook::Kind::absent:
      add(Finding::missing, {}, 0);
      return true;
    case paths::PlainLook::Kind::special:
    case paths::PlainLook::Kind::full_road:
      break;
  }
  auto absolute = paths::safe_join_install_path(dirs.root(), rel);
  if (!absolute) {
    block.refusal = std::move(absolute.error());
    return false;
  }
  // One metadata read serves the presence test, the fast path and the progress size: reading it
  // again a few instructions later would only cost a system call per file.
  const std::optional<FileStat> on_disk = stat_file(*absolute);
  const Finding finding = finding_of(file, on_disk, recorded);
  add(finding, finding == Finding::to_hash ? absolute->native() : std::string(), on_disk ? on_disk->size : 0);
  return true;
}

}  // namespace

Finding file_finding(const records::ManifestFile& file, std::string_view rel, const std::optional<FileStat>& on_disk,
                     const FastPathTable& table) {
  return finding_of(file, on_disk, on_disk ? table.find(rel) : nullptr);
}

std::expected<InstallSurvey, std::string> survey_install(std::span<const records::ManifestFile* const> files,
                                                         const std::filesystem::path& install_root,
                                                         const FastPathTable& table,
                                                         std::optional<std::size_t> processors) {
  // The joins and metadata reads cost a few system calls per file, which dominate a verification
  // that the record mostly vouches for: large installs spread them over the hashing threads' budget.
  const std::size_t blocks = (files.size() + kSurveyBlock - 1) / kSurveyBlock;
  std::vector<SurveyBlock> surveyed(blocks);
  const std::size_t threads =
      files.size() < kParallelSurveyMin ? 1 : std::min(blocks, hash_worker_count(files.size(), processors));
  // The folders are resolved here, once, so that the threads only read them.
  FileFolders folder_of(files, threads);
  const paths::FolderTable dirs(paths::ResolvedRoot(install_root), folder_of.take_whole(), 0, threads);
  // A block after a refusal is not needed: the first refusal in manifest order is the answer.
  runtime::FirstFailure refused;
  std::atomic<std::size_t> next{0};
  runtime::parallel_chunks(threads, [&](std::size_t) {
    std::string scratch;
    for (std::size_t b = next.fetch_add(1); b < blocks; b = next.fetch_add(1)) {
      if (refused.passed(b)) continue;
      SurveyBlock& block = surveyed[b];
      const std::size_t end = std::min(files.size(), (b + 1) * kSurveyBlock);
      for (std::size_t i = b * kSurveyBlock; i < end; ++i) {
        if (!survey_file(dirs, folder_of.of(i), *files[i], i, table, scratch, block)) {
          refused.note(b);
          break;
        }
      }
    }
  });

  InstallSurvey survey;
  std::size_t missing = 0, blank = 0, jobs = 0;
  for (const SurveyBlock& block : surveyed) {
    if (block.refusal) return std::unexpected(*block.refusal);
    missing += block.missing.size();
    blank += block.blank_digest.size();
    jobs += block.jobs.size();
  }
  survey.missing.reserve(missing);
  survey.blank_digest.reserve(blank);
  survey.jobs.reserve(jobs);
  for (SurveyBlock& block : surveyed) {
    std::move(block.missing.begin(), block.missing.end(), std::back_inserter(survey.missing));
    std::move(block.blank_digest.begin(), block.blank_digest.end(), std::back_inserter(survey.blank_digest));
    std::move(block.jobs.begin(), block.jobs.end(), std::back_inserter(survey.jobs));
    survey.turned_paths.splice(survey.turned_paths.end(), block.turned_paths);
  }
  return survey;
}

std::expected<InstallSurvey, std::string> survey_install(std::span<const records::ManifestFile> files,
                                                         const std::filesystem::path& install_root,
                                                         const FastPathTable& table,
                                                         std::optional<std::size_t> processors) {
  return survey_install(file_refs(files), install_root, table, processors);
}

}  // namespace orvex::verify
