#include "sync/staging/verify_staged.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/error/try.hpp"
#include "base/hashing/file_sha256.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/os_error.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::staging {

std::expected<void, std::string> verify_staged_files(const std::filesystem::path& staging_dir,
                                                     std::span<const records::ManifestFile> planned) {
  const paths::ResolvedRoot root(staging_dir);
  for (const records::ManifestFile& file : planned) {
    const std::string rel = paths::normalize_separators(file.path);
    const auto staged = ORVEX_TRY(paths::safe_join_install_path(root, file.path));
    if (!paths::entry_exists(staged)) return std::unexpected(fmt::format("Fichier staging manquant: {}", rel));

    struct stat info{};
    if (::stat(staged.c_str(), &info) != 0) return std::unexpected(platform::os_error_text(errno));
    const auto length = static_cast<std::uint64_t>(info.st_size);
    if (length != file.size) {
      return std::unexpected(
          fmt::format("Taille staging invalide pour {}: attendu {}, obtenu {}", rel, file.size, length));
    }
    if (text::trim_unicode_whitespace(file.sha256).empty()) {
      return std::unexpected(fmt::format("SHA-256 manquant dans le manifest pour {} — fichier refusé.", rel));
    }
    const auto digest = ORVEX_TRY(hashing::file_sha256_hex(staged));
    // Byte for byte: the manifest writes lower-case hex, and anything else is refused.
    if (digest != file.sha256) return std::unexpected(fmt::format("SHA-256 staging invalide pour {}", rel));
  }
  return {};
}

std::expected<void, std::string> verify_staged_in_parallel(const std::filesystem::path& staging_dir,
                                                           std::span<const records::ManifestFile> planned) {
  constexpr std::size_t kMaxThreads = 8;
  const std::size_t threads =
      std::min({runtime::available_processors().value_or(1), kMaxThreads, std::max<std::size_t>(planned.size(), 1)});
  if (threads <= 1) return verify_staged_files(staging_dir, planned);
  std::uint64_t total = 0;
  for (const auto& file : planned) total += file.size + 1;
  std::vector<std::span<const records::ManifestFile>> slices;
  std::size_t begin = 0;
  std::uint64_t taken = 0;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    taken += planned[i].size + 1;
    if (taken * threads >= total * (slices.size() + 1) || i + 1 == planned.size()) {
      slices.push_back(planned.subspan(begin, i + 1 - begin));
      begin = i + 1;
    }
  }
  std::vector<std::expected<void, std::string>> results(slices.size());
  runtime::parallel_chunks(slices.size(),
                           [&](std::size_t k) { results[k] = verify_staged_files(staging_dir, slices[k]); });
  for (auto& result : results) {
    if (!result) return result;
  }
  return {};
}

}  // namespace orvex::staging
