#include "sync/manifest/manifest_rules.hpp"

namespace orvex::records {
namespace {

std::string_view without_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

// Scheme and authority of `url`: everything before the first "/" after "://".
std::string_view origin_of(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return without_trailing_slashes(url);
  const std::size_t path_start = url.find('/', scheme_end + 3);
  return path_start == std::string_view::npos ? url : url.substr(0, path_start);
}

}  // namespace

LoaderKind loader_kind(std::string_view type) {
  std::string lower(type);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "neoforge") return LoaderKind::neoforge;
  if (lower == "fabric") return LoaderKind::fabric;
  if (lower == "forge") return LoaderKind::forge;
  return LoaderKind::vanilla;
}

std::string_view loader_kind_name(LoaderKind kind) {
  switch (kind) {
    case LoaderKind::vanilla: return "vanilla";
    case LoaderKind::fabric: return "fabric";
    case LoaderKind::forge: return "forge";
    case LoaderKind::neoforge: return "neoforge";
  }
  return "vanilla";
}

bool belongs_to_platform(const ManifestFile& file, std::string_view platform) {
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
  if (url.starts_with("http://") || url.starts_with("https://")) return std::string(url);
  std::string out;
  if (url.starts_with('/')) {
    out = origin_of(base_url);
  } else {
    out = without_trailing_slashes(base_url);
    out += '/';
  }
  out += url;
  return out;
}

std::string resolve_file_url(const ModpackManifest& manifest, const ManifestFile& file) {
  return resolve_file_url(manifest.baseUrl, file.url);
}

}  // namespace orvex::records
