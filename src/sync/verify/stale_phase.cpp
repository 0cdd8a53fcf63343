#include "sync/verify/stale_phase.hpp"

#include <utility>

#include "sync/verify/file_stat.hpp"
#include "sync/verify/local_install_record.hpp"
#include "sync/verify/manifest_paths.hpp"
#include "sync/verify/relative_path.hpp"

namespace orvex::verify {

std::optional<RecordRead> read_record_if_present(const std::filesystem::path& install_root) {
  const std::filesystem::path record_file = local_install_record_path(install_root);
  if (!exists_readable(record_file)) return std::nullopt;
  return read_local_install_manifest(record_file);
}

std::expected<std::vector<std::string>, std::string> stale_phase(std::optional<RecordRead> record,
                                                                 std::span<const records::ManifestFile> files,
                                                                 const std::filesystem::path& install_root) {
  std::vector<std::string> stale;
  if (!record) return stale;
  if (!*record) return std::unexpected(std::move(record->error()));
  const ManifestPathSet current = collect_manifest_paths(files);
  for (std::string& text : (*record)->files) {
    if (current.contains(text)) continue;
    // Joined the way the install joins read it (backslash as "/"), so the removal that follows
    // deletes exactly what is listed here.
    if (exists_readable(install_root / normalize_relative_path(text))) stale.push_back(std::move(text));
  }
  return stale;
}

}  // namespace orvex::verify
