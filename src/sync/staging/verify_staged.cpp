#include "sync/staging/verify_staged.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error/try.hpp"
#include "base/hashing/file_sha256.hpp"
#include "base/platform/unique_fd.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/paths/path_text.hpp"
#include "sync/staging/staging_folders.hpp"
#include "base/platform/os_error.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::staging {

namespace {

constexpr std::size_t kMaxThreads = 8;

// The staging root and its folders, each opened once, before the files are looked at.
struct StagedTree {
  paths::ResolvedRoot root;
  StagingFolders folders;

  StagedTree(const std::filesystem::path& staging_dir, std::span<const records::ManifestFile> planned)
      : root(staging_dir),
        folders(root.canonical().value_or(std::filesystem::path()), StagingFolders::Missing::skip) {
    if (!root.canonical()) return;
    for (const records::ManifestFile& file : planned) folders.add_folder_of(paths::normalize_separators(file.path));
  }
};

// A staged file open for reading, and its length: the length checked and the bytes digested are
// the same file's.
struct StagedFile {
  platform::UniqueFd fd;
  std::uint64_t length = 0;
};

// A regular file opened by its name in a folder of the table, never through a link; none for
// anything else, which the join's full road answers.
std::optional<StagedFile> open_plain(const StagingFolders& folders, std::string_view rel) {
  const int folder = folders.folder_of(rel);
  if (folder < 0) return std::nullopt;
  const std::string name(rel.substr(rel.rfind('/') + 1));
  // Not blocking on a pipe in a file's place: the full road says what it is.
  StagedFile staged{platform::UniqueFd(
      ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))};
  struct stat info{};
  if (!staged.fd || ::fstat(staged.fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  staged.length = static_cast<std::uint64_t>(info.st_size);
  return staged;
}

// One planned file. A regular file met through plain folders is opened once, its length and
// digest read from that descriptor; any other case takes the join's full road and its texts.
std::expected<void, std::string> check_staged_file(const StagedTree& tree, const records::ManifestFile& file,
                                                   hashing::FileHasher& hasher) {
  const std::string rel = paths::normalize_separators(file.path);
  std::optional<StagedFile> plain = open_plain(tree.folders, rel);
  std::string staged;  // the system's path text, on the full road
  std::uint64_t length = 0;
  if (plain) {
    length = plain->length;
  } else {
    const std::filesystem::path joined = ORVEX_TRY(paths::safe_join_install_path(tree.root, file.path));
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
  std::string digest;
  if (plain) {
    auto read = hasher.hash_open(plain->fd.get());
    if (!read) return std::unexpected(std::move(read.error().text));
    digest = std::move(*read);
  } else {
    digest = ORVEX_TRY(hasher.hash_hex(staged.c_str()));
  }
  // Byte for byte: the manifest writes lower-case hex, and anything else is refused.
  if (digest != file.sha256) return std::unexpected(fmt::format("SHA-256 staging invalide pour {}", rel));
  return {};
}

}  // namespace

std::expected<void, std::string> verify_staged_files(const std::filesystem::path& staging_dir,
                                                     std::span<const records::ManifestFile> planned) {
  const StagedTree tree(staging_dir, planned);
  hashing::FileHasher hasher;
  for (const records::ManifestFile& file : planned) ORVEX_TRY(check_staged_file(tree, file, hasher));
  return {};
}

std::expected<void, std::string> verify_staged_in_parallel(const std::filesystem::path& staging_dir,
                                                           std::span<const records::ManifestFile> planned) {
  const std::size_t threads =
      std::min({runtime::available_processors().value_or(1), kMaxThreads, std::max<std::size_t>(planned.size(), 1)});
  if (threads <= 1) return verify_staged_files(staging_dir, planned);

  const StagedTree tree(staging_dir, planned);
  auto queue = runtime::TakeQueue::heaviest_first(planned.size(), [&](std::size_t i) { return planned[i].size; });
  runtime::FirstFailure first_failure;
  std::mutex failures_mutex;  // few: kept by plan index
  std::vector<std::pair<std::size_t, std::string>> failures;
  runtime::parallel_chunks(threads, [&](std::size_t) {
    hashing::FileHasher hasher;
    while (const std::optional<std::size_t> next = queue.take()) {
      if (first_failure.passed(*next)) continue;
      auto checked = check_staged_file(tree, planned[*next], hasher);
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
