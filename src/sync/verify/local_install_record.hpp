// `.orvex-manifest.json`, the record at an install root of what the last successful sync installed.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "base/platform/clock.hpp"
#include "sync/verify/local_install_manifest.hpp"
#include "sync/manifest/manifest.hpp"

namespace orvex::verify {

inline constexpr const char* kLocalInstallRecordName = ".orvex-manifest.json";

// The install root joined with the record's name.
std::filesystem::path local_install_record_path(const std::filesystem::path& install_root);

// The operating system's text when the file cannot be read, the reader's when it is not UTF-8, the
// JSON text (with its line and column) when it does not parse.
std::expected<records::LocalInstallManifest, std::string> read_local_install_manifest(
    const std::filesystem::path& record_file);

// Records `files` (in order) as installed from `manifest` under `install_root`: each file's
// manifest size and digest, and its modification second on disk. The file is replaced atomically,
// so a crash or a full disk leaves the earlier record whole rather than a truncated one.
std::expected<void, std::string> write_local_install_manifest(const std::filesystem::path& record_file,
                                                             const records::ModpackManifest& manifest,
                                                             const std::filesystem::path& install_root,
                                                             std::span<const records::ManifestFile> files,
                                                             const platform::Clock& clock = platform::system_clock());

}  // namespace orvex::verify
