// Small rules over manifest values: the loader kind, which files belong to a platform, and where
// a file is downloaded from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sync/manifest/manifest.hpp"

namespace orvex::records {

enum class LoaderKind { vanilla, fabric, forge, neoforge };

// ASCII letters lower-cased, nothing trimmed, then an exact match; anything else is vanilla.
LoaderKind loader_kind(std::string_view type);
// "vanilla", "fabric", "forge", "neoforge".
std::string_view loader_kind_name(LoaderKind kind);

// No `platforms`, an empty list, or an element byte-equal to `platform`.
bool belongs_to_platform(const ManifestFile& file, std::string_view platform);
// The entries of `files` that belong to `platform`, in manifest order (copies).
std::vector<ManifestFile> platform_files(const ModpackManifest& manifest, std::string_view platform);

// The download address of a file entry: absolute http(s) addresses as they are, "/..." on the
// origin of `baseUrl`, anything else joined to `baseUrl` with exactly one "/". Never fails; whether
// the address may be fetched is the trust rules' decision.
std::string resolve_file_url(std::string_view base_url, std::string_view url);
std::string resolve_file_url(const ModpackManifest& manifest, const ManifestFile& file);

}  // namespace orvex::records
