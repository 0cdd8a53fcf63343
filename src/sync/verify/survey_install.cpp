#include "sync/verify/survey_install.hpp"

#include <atomic>
#include <functional>
#include <limits>
#include <list>
#include <memory>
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
};

// The rel of a file: the manifest's text itself unless it has a "\" to turn, into `scratch`.
std::string_view rel_of(const records::ManifestFile& file, std::string& scratch, bool& turned) {
  turned = file.path.find('\\') != std::string::npos;
  if (!turned) return file.path;
  scratch = normalize_relative_path(file.path);
  return scratch;
}

std::size_t block_count(std::size_t files) { return (files + kSurveyBlock - 1) / kSurveyBlock; }

std::size_t survey_threads(std::size_t files, std::optional<std::size_t> processors) {
  return files < kParallelSurveyMin ? 1 : std::min(block_count(files), hash_worker_count(files, processors));
}

// body(block, first file, end) for every block of `files` files, on `threads` threads, whichever
// is free taking the next block; none after a block `refused` noted.
void for_each_block(std::size_t files, std::size_t threads, runtime::FirstFailure& refused,
                    const std::function<void(std::size_t block, std::size_t from, std::size_t end)>& body) {
  const std::size_t blocks = block_count(files);
  std::atomic<std::size_t> next{0};
  runtime::parallel_chunks(threads, [&](std::size_t) {
    for (std::size_t b = next.fetch_add(1); b < blocks; b = next.fetch_add(1)) {
      if (!refused.passed(b)) body(b, b * kSurveyBlock, std::min(files, (b + 1) * kSurveyBlock));
    }
  });
}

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

}  // namespace

struct InstallLooks::Data {
  // What the looks found of one file. Written for every file of a block before it is read.
  struct Seen {
    std::uint64_t size;
    std::uint64_t mtime;
    bool present;     // its metadata could be read
    bool has_mtime;   // ... with a time after the epoch
    bool regular;
    std::uint32_t joined;  // the full join's answer in its block's list; kPlain for a plain look

    std::optional<FileStat> on_disk() const {
      if (!present) return std::nullopt;
      return FileStat{size, has_mtime ? std::optional<std::uint64_t>(mtime) : std::nullopt, regular};
    }
    void set(const std::optional<FileStat>& stat) {
      present = stat.has_value();
      size = present ? stat->size : 0;
      has_mtime = present && stat->mtime_seconds.has_value();
      mtime = has_mtime ? *stat->mtime_seconds : 0;
      regular = present && stat->regular;
    }
  };
  static constexpr std::uint32_t kPlain = std::numeric_limits<std::uint32_t>::max();

  struct Block {
    std::vector<std::string> joined;     // the full join's answers, as the system's path text
    std::optional<std::string> refusal;  // the join's text for the block's first refused path
  };

  std::size_t files = 0;
  std::size_t threads = 1;
  std::unique_ptr<paths::FolderTable> dirs;
  std::unique_ptr<Seen[]> seen;  // by file
  std::vector<Block> blocks;
  runtime::FirstFailure refused;  // the first block holding a refusal
};

namespace {

// Looks at one file; false once its block holds a refusal.
bool look_at_file(const paths::FolderTable& dirs, paths::FolderTable::Id folder, const records::ManifestFile& file,
                  std::string& scratch, InstallLooks::Data::Seen& seen, InstallLooks::Data::Block& block) {
  bool turned = false;
  const std::string_view rel = rel_of(file, scratch, turned);
  seen.joined = InstallLooks::Data::kPlain;
  // The common case, a regular file under plain folders, costs one metadata call relative to its
  // folder (opened once for the whole survey, before its threads start). A file the table finds
  // missing is missing. Links and anything else take the join's full road and its texts.
  switch (const paths::PlainLook look = dirs.look(folder, rel); look.kind) {
    case paths::PlainLook::Kind::regular:
      seen.set(file_stat_of(look.info));
      return true;
    case paths::PlainLook::Kind::absent:
      seen.set(std::nullopt);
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
  seen.set(stat_file(*absolute));
  seen.joined = static_cast<std::uint32_t>(block.joined.size());
  block.joined.push_back(absolute->native());
  return true;
}

// The finding of one file from its look, into its block.
void survey_file(const InstallLooks::Data& looks, std::size_t position, const records::ManifestFile& file,
                 const FastPathTable& table, std::string& scratch, SurveyBlock& block) {
  bool turned = false;
  const std::string_view rel = rel_of(file, scratch, turned);
  // Looked up whatever the file's finding: the stale list then knows every rel the survey saw.
  const RecordedFile* recorded = table.find_noting(rel, position);
  const InstallLooks::Data::Seen& seen = looks.seen[position];
  const std::optional<FileStat> on_disk = seen.on_disk();
  switch (finding_of(file, on_disk, recorded)) {
    case Finding::missing: block.missing.emplace_back(rel); break;
    case Finding::blank_digest: block.blank_digest.emplace_back(rel); break;
    case Finding::trusted: break;
    case Finding::to_hash: {
      std::string absolute = seen.joined == InstallLooks::Data::kPlain
                                 ? looks.dirs->canonical_join_text(rel)
                                 : looks.blocks[position / kSurveyBlock].joined[seen.joined];
      // The job views the manifest's path, or a copy of the turned one that the survey keeps.
      const std::string_view job_rel = turned ? std::string_view(block.turned_paths.emplace_back(rel)) : rel;
      block.jobs.push_back(HashJob{job_rel, std::move(absolute), file.sha256, on_disk->size});
      break;
    }
  }
}

}  // namespace

InstallLooks::InstallLooks(std::unique_ptr<Data> data) : data_(std::move(data)) {}
InstallLooks::InstallLooks(InstallLooks&&) noexcept = default;
InstallLooks& InstallLooks::operator=(InstallLooks&&) noexcept = default;
InstallLooks::~InstallLooks() = default;

Finding file_finding(const records::ManifestFile& file, std::string_view rel, const std::optional<FileStat>& on_disk,
                     const FastPathTable& table) {
  return finding_of(file, on_disk, on_disk ? table.find(rel) : nullptr);
}

InstallLooks look_at_install(std::span<const records::ManifestFile* const> files,
                             const std::filesystem::path& install_root, std::optional<std::size_t> processors) {
  // The joins and metadata reads cost a few system calls per file, which dominate a verification
  // that the record mostly vouches for: large installs spread them over the hashing threads' budget.
  auto looks = std::make_unique<InstallLooks::Data>();
  looks->files = files.size();
  looks->threads = survey_threads(files.size(), processors);
  looks->seen = std::make_unique_for_overwrite<InstallLooks::Data::Seen[]>(files.size());
  looks->blocks.resize(block_count(files.size()));
  // The folders are resolved here, once, so that the threads only read them.
  FileFolders folder_of(files, looks->threads);
  looks->dirs = std::make_unique<paths::FolderTable>(paths::ResolvedRoot(install_root), folder_of.take_whole(), 0,
                                                     looks->threads);
  // A block after a refusal is not needed: the first refusal in manifest order is the answer.
  for_each_block(files.size(), looks->threads, looks->refused, [&](std::size_t b, std::size_t from, std::size_t end) {
    std::string scratch;
    for (std::size_t i = from; i < end; ++i) {
      if (!look_at_file(*looks->dirs, folder_of.of(i), *files[i], scratch, looks->seen[i], looks->blocks[b])) {
        looks->refused.note(b);
        return;
      }
    }
  });
  return InstallLooks(std::move(looks));
}

std::expected<InstallSurvey, std::string> survey_install(std::span<const records::ManifestFile* const> files,
                                                         const InstallLooks& looks_made, const FastPathTable& table) {
  const InstallLooks::Data& looks = *looks_made.data_;
  if (const std::size_t refused = looks.refused.index(); refused != runtime::FirstFailure::none) {
    return std::unexpected(*looks.blocks[refused].refusal);
  }
  std::vector<SurveyBlock> surveyed(looks.blocks.size());
  runtime::FirstFailure no_refusal;
  for_each_block(files.size(), looks.threads, no_refusal, [&](std::size_t b, std::size_t from, std::size_t end) {
    std::string scratch;
    for (std::size_t i = from; i < end; ++i) survey_file(looks, i, *files[i], table, scratch, surveyed[b]);
  });

  InstallSurvey survey;
  std::size_t missing = 0, blank = 0, jobs = 0;
  for (const SurveyBlock& block : surveyed) {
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

std::expected<InstallSurvey, std::string> survey_install(std::span<const records::ManifestFile* const> files,
                                                         const std::filesystem::path& install_root,
                                                         const FastPathTable& table,
                                                         std::optional<std::size_t> processors) {
  return survey_install(files, look_at_install(files, install_root, processors), table);
}

std::expected<InstallSurvey, std::string> survey_install(std::span<const records::ManifestFile> files,
                                                         const std::filesystem::path& install_root,
                                                         const FastPathTable& table,
                                                         std::optional<std::size_t> processors) {
  return survey_install(file_refs(files), install_root, table, processors);
}

}  // namespace orvex::verify
