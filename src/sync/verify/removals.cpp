#include "sync/verify/removals.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "sync/paths/path_guards.hpp"
#include "base/platform/os_error.hpp"
#include "sync/verify/file_stat.hpp"
#include "sync/verify/local_install_record.hpp"
#include "sync/verify/relative_path.hpp"

namespace orvex::verify {

namespace {


bool kept_by_manifest(const ManifestPathSet& platform_paths, const std::string& text) {
  return !platform_paths.empty() && platform_paths.contains(text);
}

// The join answers the canonical form of an existing path, which for a link is its target. The
// entry itself is what the record or the delta names, so that is what gets deleted: a link goes,
// the file it points at (perhaps one the new manifest keeps) stays.
std::filesystem::path named_entry(const std::filesystem::path& install_root, const std::string& text) {
  return install_root / normalize_relative_path(text);
}

// unlink(2), unlike std::filesystem::remove, refuses a directory (even an empty one).
std::expected<void, std::string> delete_as_file(const std::filesystem::path& entry) {
  if (::unlink(entry.c_str()) != 0) return std::unexpected(platform::os_error_text(errno));
  return {};
}

}  // namespace

std::expected<std::size_t, std::string> remove_stale_files(const std::filesystem::path& install_root,
                                                           const ManifestPathSet& platform_paths) {
  const std::filesystem::path record_file = local_install_record_path(install_root);
  if (!exists_readable(record_file)) return 0;
  const auto record = ORVEX_TRY(read_local_install_manifest(record_file));

  std::size_t deleted = 0;
  for (const std::string& text : record.files) {
    if (kept_by_manifest(platform_paths, text)) continue;
    const auto location = ORVEX_TRY(paths::safe_join_install_path(install_root, text));
    if (!exists_readable(location)) continue;
    ORVEX_TRY(delete_as_file(named_entry(install_root, text)));
    ++deleted;
  }
  return deleted;
}

std::expected<std::size_t, std::string> remove_delta_removed_files(const std::filesystem::path& install_root,
                                                                   const std::unordered_set<std::string>& removed,
                                                                   const ManifestPathSet& platform_paths) {
  std::size_t deleted = 0;
  for (const std::string& text : removed) {
    if (kept_by_manifest(platform_paths, text)) continue;
    auto location = paths::safe_join_install_path(install_root, text);
    if (!location) {
      log::warn(log::kCommandsTarget, "Delta removed path refusé (hors racine): {}", text);
      continue;
    }
    const std::filesystem::path entry = named_entry(install_root, text);
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    ORVEX_TRY(delete_as_file(entry));
    ++deleted;
  }
  return deleted;
}

}  // namespace orvex::verify
