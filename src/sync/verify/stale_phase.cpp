#include "sync/verify/stale_phase.hpp"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/os_error.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "base/text/path_text.hpp"
#include "sync/verify/file_stat.hpp"
#include "sync/verify/local_install_record.hpp"
#include "sync/verify/platform_files.hpp"
#include "sync/verify/rel_index.hpp"
#include "sync/verify/relative_path.hpp"

namespace orvex::verify {

namespace {

// Below this many texts to look up, one thread looks them up.
constexpr std::size_t kParallelStaleMin = 4096;

}  // namespace

std::optional<RecordRead> read_record_if_present(const std::filesystem::path& install_root) {
  const std::filesystem::path record_file = local_install_record_path(install_root);
  struct stat st {};
  if (text::holds_nul(record_file.native()) || ::lstat(record_file.c_str(), &st) != 0) return std::nullopt;
  // A link in the record's place could name any file: it is not followed, and reads as the
  // system's answer to opening a link that must not be followed.
  if (S_ISLNK(st.st_mode)) return RecordRead(std::unexpect, platform::os_error_text(ELOOP));
  return read_install_record_view(record_file);
}

std::optional<RecordRead> readable_record_if_present(const std::filesystem::path& install_root) {
  std::optional<RecordRead> record = read_record_if_present(install_root);
  if (!record || *record) return record;
  log::warn(log::kCommandsTarget,
            "Enregistrement d'installation illisible ({}: {}), lu comme absent: chaque fichier est vérifié par son "
            "empreinte.",
            text::lossy_path_text(local_install_record_path(install_root)), record->error());
  return std::nullopt;
}

std::expected<std::vector<std::string>, std::string> stale_phase(std::optional<RecordRead> record,
                                                                 std::span<const records::ManifestFile* const> files,
                                                                 const std::filesystem::path& install_root,
                                                                 std::size_t threads, const FastPathTable* surveyed) {
  std::vector<std::string> stale;
  if (!record) return stale;
  if (!*record) return std::unexpected(std::move(record->error()));
  const std::span<const ViewText> listed = (*record)->files();
  const std::size_t count = listed.size();
  if (count == 0) return stale;

  // Joined the way the install joins read it (backslash as "/"), so the removal that follows
  // deletes exactly what is listed here.
  auto still_there = [&](std::string_view text) { return exists_readable(install_root / normalize_relative_path(text)); };
  enum Verdict : std::uint8_t { kept, unsure, stale_entry };
  std::vector<std::uint8_t> verdicts(count, kept);
  std::atomic<std::size_t> unsure_count{0};
  // The record was written from the same list of platform files in the same order, as a rule: the
  // survey's notes on the entry at a text's own position tell whether the manifest has it, and
  // where they cannot, a text equal to the rel at its own position is kept. Only the others are
  // looked up among the manifest's rels, in an index built only then.
  const std::size_t workers = count < kParallelStaleMin ? 1 : std::max<std::size_t>(1, threads);
  runtime::parallel_for_each(count, (count + workers - 1) / workers, [&](std::size_t i) {
    const std::string_view text = listed[i].text;
    switch (surveyed != nullptr ? surveyed->in_manifest(i, text) : FastPathTable::Listed::unknown) {
      case FastPathTable::Listed::yes:
        return;
      case FastPathTable::Listed::no:
        verdicts[i] = still_there(text) ? stale_entry : kept;
        return;
      case FastPathTable::Listed::unknown:
        break;
    }
    if (i < files.size() && same_rel(files[i]->path, text)) return;
    verdicts[i] = unsure;
    unsure_count.fetch_add(1, std::memory_order_relaxed);
  });

  if (const std::size_t unsure_total = unsure_count.load(); unsure_total > 0) {
    threads = unsure_total < kParallelStaleMin ? 1 : std::max<std::size_t>(1, threads);
    std::vector<std::string_view> paths(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) paths[i] = files[i]->path;
    const RelIndex current = RelIndex::build(std::move(paths), [](std::size_t) { return true; }, threads);
    runtime::parallel_for_each(count, (count + threads - 1) / threads, [&](std::size_t i) {
      if (verdicts[i] != unsure) return;
      const std::string_view text = listed[i].text;
      verdicts[i] = current.find(text) == RelIndex::none && still_there(text) ? stale_entry : kept;
    });
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (verdicts[i] == stale_entry) stale.emplace_back(listed[i].text);
  }
  return stale;
}

std::expected<std::vector<std::string>, std::string> stale_phase(std::optional<RecordRead> record,
                                                                 std::span<const records::ManifestFile> files,
                                                                 const std::filesystem::path& install_root) {
  return stale_phase(std::move(record), file_refs(files), install_root, 1);
}

}  // namespace orvex::verify
