// Unpacking a downloaded runtime into a fresh folder, its top folder dropped, under strict rules:
// no entry leaves the folder, only plain files and folders are made (links are skipped, devices
// and other special entries refused), and sizes stay within the caps, declared and inflated.
//
//   ".zip"             ZIP (stored, deflate, zstd, bzip2, xz), its entries counted before any write
//   ".tar.gz", ".tgz"  gzip-compressed tar
//
// Files get the archive's permission bits without set-id, sticky, group or world write (& 0755);
// folders 0755. The first failure ends the unpacking; what was written stays for the caller.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "game/java/java_settings.hpp"

namespace orvex::java {

// The gzip input of a tar archive is read through this much.
inline constexpr std::size_t kTarGzipInputBuffer = 32 * 1024;

std::expected<void, std::string> extract_java_archive(const std::filesystem::path& archive,
                                                      const std::filesystem::path& destination,
                                                      const ArchiveLimits& limits = {});

namespace detail {
std::expected<void, std::string> extract_tar(const std::filesystem::path& archive,
                                             const std::filesystem::path& destination, const ArchiveLimits& limits);
std::expected<void, std::string> extract_zip(const std::filesystem::path& archive,
                                             const std::filesystem::path& destination, const ArchiveLimits& limits);
}  // namespace detail

}  // namespace orvex::java
