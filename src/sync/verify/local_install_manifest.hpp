// `.orvex-manifest.json` at the root of a modpack installation: what was installed, as written when
// the installation was last installed or repaired. Written pretty; read from the file's text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records/record.hpp"

namespace orvex::records {

// One installed file. Paths use forward slashes.
struct LocalFileEntry {
  std::string path;
  std::optional<std::string> sha256;  // as the manifest gives it; none when it gave nothing useful
  std::optional<std::uint64_t> size;
  std::optional<std::uint64_t> mtime;  // whole seconds since 1970 after installation
  std::optional<std::string> version;
};
ORVEX_RECORD(LocalFileEntry, "LocalFileEntry",
             field("path", &LocalFileEntry::path, required),
             field("sha256", &LocalFileEntry::sha256, optional),
             field("size", &LocalFileEntry::size, optional),
             field("mtime", &LocalFileEntry::mtime, optional),
             field("version", &LocalFileEntry::version, optional))

struct LocalInstallManifest {
  std::string manifestId;
  std::string version;
  std::vector<std::string> files;  // manifest order, forward slashes
  std::vector<LocalFileEntry> entries;  // same order as `files`
  std::string updatedAt;  // RFC 3339, offset form; kept as text, never checked as a date
};
ORVEX_RECORD(LocalInstallManifest, "LocalInstallManifest",
             field("manifestId", &LocalInstallManifest::manifestId, required),
             field("version", &LocalInstallManifest::version, required),
             field("files", &LocalInstallManifest::files, required),
             field("entries", &LocalInstallManifest::entries, defaulted),
             field("updatedAt", &LocalInstallManifest::updatedAt, required))

std::expected<LocalInstallManifest, std::string> parse_local_install_manifest(std::string_view text);
// The file's exact bytes: pretty, no final line feed, every key present.
std::string serialize_local_install_manifest(const LocalInstallManifest& manifest);

}  // namespace orvex::records
