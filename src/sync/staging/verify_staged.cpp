#include "sync/staging/verify_staged.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/hashing/file_sha256.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/os_error.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::staging {

std::expected<void, std::string> verify_staged_files(const std::filesystem::path& staging_dir,
                                                     std::span<const records::ManifestFile> planned) {
  const paths::ResolvedRoot root(staging_dir);
  for (const records::ManifestFile& file : planned) {
    const std::string rel = paths::normalize_separators(file.path);
    auto staged = paths::safe_join_install_path(root, file.path);
    if (!staged) return std::unexpected(staged.error());
    if (!paths::entry_exists(*staged)) return std::unexpected(fmt::format("Fichier staging manquant: {}", rel));

    struct stat info{};
    if (::stat(staged->c_str(), &info) != 0) return std::unexpected(platform::os_error_text(errno));
    const auto length = static_cast<std::uint64_t>(info.st_size);
    if (length != file.size) {
      return std::unexpected(
          fmt::format("Taille staging invalide pour {}: attendu {}, obtenu {}", rel, file.size, length));
    }
    if (text::trim_unicode_whitespace(file.sha256).empty()) {
      return std::unexpected(fmt::format("SHA-256 manquant dans le manifest pour {} — fichier refusé.", rel));
    }
    auto digest = hashing::file_sha256_hex(*staged);
    if (!digest) return std::unexpected(digest.error());
    // Byte for byte: the manifest writes lower-case hex, and anything else is refused.
    if (*digest != file.sha256) return std::unexpected(fmt::format("SHA-256 staging invalide pour {}", rel));
  }
  return {};
}

}  // namespace orvex::staging
