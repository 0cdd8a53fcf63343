/*
 * Answers small questions about manifest values without changing them. The platform filter and
 * both URL overloads each funnel into one shared rule.
 */
#include "sync/manifest/manifest_rules.hpp"

#include "base/text/ascii.hpp"
#include "net/transfer/url_text.hpp"

namespace orvex::records {

LoaderKind loader_kind(std::string_view type) {
  const std::string lower = text::ascii_lower(type);
  if (lower == "neoforge") return LoaderKind::neoforge;
  if (lower == "fabric") return LoaderKind::fabric;
  if (lower == "forge") return LoaderKind::forge;
  // Unknown text also ends here: "NeoForge" matches after lower-casing, but " fabric" keeps its
  // space and becomes vanilla.
  return LoaderKind::vanilla;
}

std::string_view loader_kind_name(LoaderKind kind) {
  switch (kind) {
    case LoaderKind::vanilla: return "vanilla";
    case LoaderKind::fabric: return "fabric";
    case LoaderKind::forge: return "forge";
    case LoaderKind::neoforge: return "neoforge";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "vanilla";
}

bool belongs_to_platform(const ManifestFile& file, std::string_view platform) {
  // The optional is tested first, so the list is dereferenced only when present.
  if (!file.platforms || file.platforms->empty()) return true;
  for (const std::string& p : *file.platforms) {
    if (p == platform) return true;
  }
  return false;
}

std::vector<ManifestFile> platform_files(const ModpackManifest& manifest, std::string_view platform) {
  std::vector<ManifestFile> out;
  for (const ManifestFile& file : manifest.files) {
    if (belongs_to_platform(file, platform)) out.push_back(file);
  }
  return out;
}

std::string resolve_file_url(std::string_view base_url, std::string_view url) {
  // The qualifier matters: an unqualified call would pick this same overload and recurse without
  // end.
  return transfer::resolve_file_url(base_url, url);
}

std::string resolve_file_url(const ModpackManifest& manifest, const ManifestFile& file) {
  return resolve_file_url(manifest.baseUrl, file.url);
}

}  // namespace orvex::records
