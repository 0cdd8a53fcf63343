#include "sync/staging/verify_staged.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/error/try.hpp"
#include "base/hashing/file_sha256.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/paths/resolved_dirs.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/os_error.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::staging {

namespace {

constexpr std::size_t kMaxThreads = 8;

// One planned file. A regular file met through plain folders is read with one metadata call; any
// other case takes the join's full road and its texts.
std::expected<void, std::string> check_staged_file(const paths::ResolvedDirs& dirs, const records::ManifestFile& file,
                                                   hashing::FileHasher& hasher) {
  const std::string rel = paths::normalize_separators(file.path);
  std::string staged;  // the system's path text
  std::uint64_t length = 0;
  if (const paths::PlainLook look = dirs.look(rel); look.kind == paths::PlainLook::Kind::regular) {
    staged = dirs.canonical_join_text(rel);
    length = static_cast<std::uint64_t>(look.info.st_size);
  } else {
    const std::filesystem::path joined = ORVEX_TRY(paths::safe_join_install_path(dirs.root(), file.path));
    if (!paths::entry_exists(joined)) return std::unexpected(fmt::format("Fichier staging manquant: {}", rel));
    struct stat info{};
    if (::stat(joined.c_str(), &info) != 0) return std::unexpected(platform::os_error_text(errno));
    length = static_cast<std::uint64_t>(info.st_size);
    staged = joined.native();
  }
  if (length != file.size) {
    return std::unexpected(fmt::format("Taille staging invalide pour {}: attendu {}, obtenu {}", rel, file.size, length));
  }
  if (text::trim_unicode_whitespace(file.sha256).empty()) {
    return std::unexpected(fmt::format("SHA-256 manquant dans le manifest pour {} — fichier refusé.", rel));
  }
  const auto digest = ORVEX_TRY(hasher.hash_hex(staged.c_str()));
  // Byte for byte: the manifest writes lower-case hex, and anything else is refused.
  if (digest != file.sha256) return std::unexpected(fmt::format("SHA-256 staging invalide pour {}", rel));
  return {};
}

}  // namespace

std::expected<void, std::string> verify_staged_files(const std::filesystem::path& staging_dir,
                                                     std::span<const records::ManifestFile> planned) {
  const paths::ResolvedDirs dirs{paths::ResolvedRoot(staging_dir)};
  hashing::FileHasher hasher;
  for (const records::ManifestFile& file : planned) ORVEX_TRY(check_staged_file(dirs, file, hasher));
  return {};
}

std::expected<void, std::string> verify_staged_in_parallel(const std::filesystem::path& staging_dir,
                                                           std::span<const records::ManifestFile> planned) {
  const std::size_t threads =
      std::min({runtime::available_processors().value_or(1), kMaxThreads, std::max<std::size_t>(planned.size(), 1)});
  if (threads <= 1) return verify_staged_files(staging_dir, planned);

  const paths::ResolvedDirs dirs{paths::ResolvedRoot(staging_dir)};
  auto queue = runtime::TakeQueue::heaviest_first(planned.size(), [&](std::size_t i) { return planned[i].size; });
  runtime::FirstFailure first_failure;
  std::mutex failures_mutex;  // few: kept by plan index
  std::vector<std::pair<std::size_t, std::string>> failures;
  runtime::parallel_chunks(threads, [&](std::size_t) {
    hashing::FileHasher hasher;
    while (const std::optional<std::size_t> next = queue.take()) {
      if (first_failure.passed(*next)) continue;
      auto checked = check_staged_file(dirs, planned[*next], hasher);
      if (!checked) {
        std::lock_guard lock(failures_mutex);
        failures.emplace_back(*next, std::move(checked.error()));
        first_failure.note(*next);
      }
    }
  });
  if (failures.empty()) return {};
  auto first = std::min_element(failures.begin(), failures.end(),
                                [](const auto& a, const auto& b) { return a.first < b.first; });
  return std::unexpected(std::move(first->second));
}

}  // namespace orvex::staging
