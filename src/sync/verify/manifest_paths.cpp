/*
 * Gathers the normalised paths in a hash set, so paths differing only in slash direction share one
 * entry.
 */
#include "sync/verify/manifest_paths.hpp"

#include "sync/verify/relative_path.hpp"

namespace orvex::verify {

ManifestPathSet collect_manifest_paths(std::span<const records::ManifestFile> files) {
  ManifestPathSet paths;
  paths.reserve(files.size());
  for (const records::ManifestFile& file : files) paths.insert(normalize_relative_path(file.path));
  return paths;
}

}  // namespace orvex::verify
