// The manifest's files that belong to one platform.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "sync/manifest/manifest.hpp"

namespace orvex::verify {

// Whether `file` is for `platform`: its `platforms` is none, empty, or holds `platform` exactly
// (case-sensitive, untrimmed).
bool file_belongs_to(const records::ManifestFile& file, std::string_view platform);

// Copies, in manifest order, of the entries whose `platforms` is none, empty, or holds `platform`
// exactly (case-sensitive, untrimmed).
std::vector<records::ManifestFile> platform_files(const records::ModpackManifest& manifest, std::string_view platform);

// The same entries, in the same order, pointing into the manifest instead of copied.
std::vector<const records::ManifestFile*> platform_file_refs(const records::ModpackManifest& manifest,
                                                             std::string_view platform);

// Each of `files`, in order.
std::vector<const records::ManifestFile*> file_refs(std::span<const records::ManifestFile> files);

}  // namespace orvex::verify
