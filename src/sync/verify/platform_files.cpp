/*
 * Selects a manifest's files with one predicate, file_belongs_to, so the copied list and the
 * pointer list agree on members and order.
 */
#include "sync/verify/platform_files.hpp"

#include <algorithm>

namespace orvex::verify {

bool file_belongs_to(const records::ManifestFile& file, std::string_view platform) {
  if (!file.platforms || file.platforms->empty()) return true;
  return std::ranges::any_of(*file.platforms, [&](const std::string& p) { return p == platform; });
}

std::vector<records::ManifestFile> platform_files(const records::ModpackManifest& manifest, std::string_view platform) {
  std::vector<records::ManifestFile> files;
  for (const records::ManifestFile& file : manifest.files) {
    if (file_belongs_to(file, platform)) files.push_back(file);
  }
  return files;
}

std::vector<const records::ManifestFile*> platform_file_refs(const records::ModpackManifest& manifest,
                                                             std::string_view platform) {
  std::vector<const records::ManifestFile*> files;
  // The full count is an upper bound: the filter may leave fewer, and the vector does not
  // reallocate while filling.
  files.reserve(manifest.files.size());
  for (const records::ManifestFile& file : manifest.files) {
    // Points at the manifest's own element, so the result dangles once the manifest is destroyed
    // or its files vector reallocates.
    if (file_belongs_to(file, platform)) files.push_back(&file);
  }
  return files;
}

std::vector<const records::ManifestFile*> file_refs(std::span<const records::ManifestFile> files) {
  std::vector<const records::ManifestFile*> refs;
  refs.reserve(files.size());
  for (const records::ManifestFile& file : files) refs.push_back(&file);
  return refs;
}

}  // namespace orvex::verify
