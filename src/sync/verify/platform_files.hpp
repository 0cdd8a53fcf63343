// The manifest's files that belong to one platform.
#pragma once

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

}  // namespace orvex::verify
