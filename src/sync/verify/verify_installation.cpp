#include "sync/verify/verify_installation.hpp"

#include <utility>
#include <vector>

#include "base/error/try.hpp"
#include "base/records/rfc3339.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "sync/verify/fast_path.hpp"
#include "sync/verify/file_stat.hpp"
#include "sync/verify/hash_phase.hpp"
#include "sync/verify/platform_files.hpp"
#include "sync/verify/relative_path.hpp"
#include "sync/verify/stale_phase.hpp"
#include "sync/verify/survey_install.hpp"

namespace orvex::verify {

namespace {

// Below this many files the survey looks at the disk once the record is read: a thread of its own
// would cost more than it saves.
constexpr std::size_t kLooksAheadMin = 512;

std::string now_text(const platform::Clock& clock) {
  return records::format_rfc3339(records::UtcTime::from(clock.now()), records::Rfc3339Form::offset);
}

}  // namespace

std::expected<records::VerificationResult, std::string> verify_installation(
    const records::ModpackManifest& manifest, const std::filesystem::path& install_root, std::string_view platform,
    bool fast_path, const VerifyProgress& progress, const VerifyEnvironment& environment) {
  const std::vector<const records::ManifestFile*> files = platform_file_refs(manifest, platform);
  records::VerificationResult result;

  // No install yet: everything is missing, and there is nothing to hash or to report progress on.
  if (!exists_readable(install_root)) {
    result.missing.reserve(files.size());
    for (const records::ManifestFile* file : files) result.missing.push_back(normalize_relative_path(file->path));
    result.checkedAt = now_text(*environment.clock);
    result.valid = files.empty();
    return result;
  }

  const std::optional<std::size_t> processors =
      environment.processors ? *environment.processors : runtime::available_processors();
  const std::size_t threads = hash_worker_count(files.size(), processors);

  // Read once and used twice (the fast path, then the stale list). An unreadable one reads as none.
  std::optional<RecordRead> record;
  // The table views the record's text, and the survey notes in it which of the record's entries the
  // manifest still has, which the stale list reads instead of comparing the record with the manifest
  // again.
  FastPathTable table;
  // The survey's looks at the disk need nothing of the record: a large install's are made while the
  // record is read.
  std::optional<InstallLooks> looks;
  runtime::parallel_chunks(files.size() < kLooksAheadMin ? 1 : 2, [&](std::size_t part) {
    if (part == 1) {
      looks.emplace(look_at_install(files, install_root, processors));
      return;
    }
    if (fast_path) record = readable_record_if_present(install_root);
    if (record && *record) table = FastPathTable((*record)->entries(), threads);
  });
  if (!looks) looks.emplace(look_at_install(files, install_root, processors));
  InstallSurvey survey = ORVEX_TRY(survey_install(files, *looks, table));
  result.missing = std::move(survey.missing);
  result.corrupted = std::move(survey.blank_digest);

  auto differing = ORVEX_TRY(hash_phase(survey.jobs, processors, progress, environment.hooks));
  for (std::string& rel : differing) result.corrupted.push_back(std::move(rel));

  const FastPathTable* surveyed = record ? &table : nullptr;
  // Read once: an unreadable one has been logged and read as none already.
  if (!fast_path) record = readable_record_if_present(install_root);
  result.stale = ORVEX_TRY(stale_phase(std::move(record), files, install_root, threads, surveyed));

  result.checkedAt = now_text(*environment.clock);
  result.valid = result.missing.empty() && result.corrupted.empty();
  return result;
}

}  // namespace orvex::verify
