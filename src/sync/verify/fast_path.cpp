#include "sync/verify/fast_path.hpp"

#include "sync/verify/relative_path.hpp"

namespace orvex::verify {

FastPathTable fast_path_table(const records::LocalInstallManifest& record) {
  FastPathTable table;
  table.reserve(record.entries.size());
  for (const records::LocalFileEntry& entry : record.entries) {
    if (!entry.size || !entry.mtime) continue;
    table.insert_or_assign(normalize_relative_path(entry.path), RecordedFile{*entry.size, *entry.mtime, entry.sha256});
  }
  return table;
}

bool trusted_by_record(const FastPathTable& table, const std::string& rel, std::uint64_t manifest_size,
                       std::string_view manifest_sha256, const FileStat& on_disk) {
  if (table.empty()) return false;
  const auto found = table.find(rel);
  if (found == table.end() || found->second.size != manifest_size) return false;
  if (found->second.sha256 != manifest_sha256) return false;
  return on_disk.mtime_seconds && on_disk.size == found->second.size && *on_disk.mtime_seconds == found->second.mtime;
}

}  // namespace orvex::verify
